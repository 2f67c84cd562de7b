// The compiled terminfo layout, written the straightforward way so that the
// reader is checked against a second, independent account of it.
#include "terminfo_builder.hpp"

#include <cstdint>

namespace test_runner::testing {
namespace {

// Serializes a TerminfoImage into the bytes of a compiled terminfo file, low byte first.
// string_table packs the strings before the header is written, because the header states the
// table's size. write_standard must run first and write_extended must append to the same
// ByteWriter, since align pads by the length of the file so far. build_terminfo runs both parts
// and standard_part_size measures the first alone.
class ByteWriter {
public:
    void u8(unsigned value) { bytes.push_back(static_cast<unsigned char>(value & 0xFFU)); }
    // The unsigned conversion gives negative markers their two's complement bytes: -1 becomes FF
    // FF and -2 becomes FE FF.
    void i16(int value) {
        auto bits = static_cast<std::uint32_t>(value);
        u8(bits & 0xFFU);
        u8((bits >> 8) & 0xFFU);
    }
    void i32(int value) {
        auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            u8((bits >> shift) & 0xFFU);
    }
    void number(int value, bool wide) { wide ? i32(value) : i16(value); }
    void text(const std::string& value) {
        for (char c : value)
            u8(static_cast<unsigned char>(c));
        u8(0);
    }
    void align() {
        if (bytes.size() % 2 != 0)
            u8(0);
    }

    std::vector<unsigned char> bytes;
};

// The string table and each string's offset in it (-1 for absent ones).
std::pair<std::string, std::vector<int>> string_table(
    const std::vector<std::optional<std::string>>& strings) {
    // For "ab", an absent string and "c", the table is "ab\0c\0" and the offsets are 0, -1 and 3.
    // An absent string takes no room in the table.
    std::string table;
    std::vector<int> offsets;
    for (const auto& value : strings) {
        if (!value) {
            offsets.push_back(-1);
            continue;
        }
        offsets.push_back(static_cast<int>(table.size()));
        table += *value;
        table.push_back('\0');
    }
    return {table, offsets};
}

void write_standard(ByteWriter& out, const TerminfoImage& image) {
    auto [table, offsets] = string_table(image.strings);
    // This number has to agree with what number() writes later: 01036 goes with 32-bit numbers,
    // 0432 with 16-bit ones.
    out.i16(image.wide_numbers ? 01036 : 0432);
    // The extra one is the NUL that text() appends.
    out.i16(static_cast<int>(image.names.size() + 1));
    out.i16(static_cast<int>(image.booleans.size()));
    out.i16(static_cast<int>(image.numbers.size()));
    out.i16(static_cast<int>(offsets.size()));
    out.i16(static_cast<int>(table.size()));
    out.text(image.names);
    for (unsigned char value : image.booleans)
        out.u8(value);
    // Numbers start at an even offset. The header takes 12 bytes and the default names 20, so a
    // single boolean ends at 33 and one zero byte is added.
    out.align();
    for (int value : image.numbers)
        out.number(value, image.wide_numbers);
    // Offsets stay 16 bits wide even when the numbers are 32.
    for (int offset : offsets)
        out.i16(offset);
    for (char c : table)
        out.u8(static_cast<unsigned char>(c));
}

void write_extended(ByteWriter& out, const TerminfoImage& image) {
    std::vector<std::optional<std::string>> values;
    for (const auto& [name, value] : image.extended_strings)
        values.push_back(value);
    auto [value_table, value_offsets] = string_table(values);
    std::vector<std::optional<std::string>> names;
    for (const auto& [name, value] : image.extended_booleans)
        names.emplace_back(name);
    for (const auto& [name, value] : image.extended_numbers)
        names.emplace_back(name);
    for (const auto& [name, value] : image.extended_strings)
        names.emplace_back(name);
    auto [name_table, name_offsets] = string_table(names);

    int present_values = 0;
    for (int offset : value_offsets)
        present_values += offset >= 0 ? 1 : 0;
    // The standard part may end at an odd offset. The padding byte is written here, so
    // standard_part_size does not include it.
    out.align();
    out.i16(static_cast<int>(image.extended_booleans.size()));
    out.i16(static_cast<int>(image.extended_numbers.size()));
    out.i16(static_cast<int>(image.extended_strings.size()));
    // Counts the strings really in the tables: one boolean and two strings, one of them absent,
    // give 1 value plus 3 names, so 4.
    out.i16(present_values + static_cast<int>(names.size()));
    out.i16(static_cast<int>(value_table.size() + name_table.size()));
    for (const auto& [name, value] : image.extended_booleans)
        out.u8(value);
    out.align();
    for (const auto& [name, value] : image.extended_numbers)
        out.number(value, image.wide_numbers);
    for (int offset : value_offsets)
        out.i16(offset);
    // Name offsets count from the start of the name table, not from the start of the values before
    // it.
    for (int offset : name_offsets)
        out.i16(offset);
    for (char c : value_table + name_table)
        out.u8(static_cast<unsigned char>(c));
}

}  // namespace

std::vector<unsigned char> build_terminfo(const TerminfoImage& image) {
    ByteWriter out;
    write_standard(out, image);
    if (image.has_extended)
        write_extended(out, image);
    return out.bytes;
}

std::size_t standard_part_size(const TerminfoImage& image) {
    ByteWriter out;
    write_standard(out, image);
    return out.bytes.size();
}

}  // namespace test_runner::testing
