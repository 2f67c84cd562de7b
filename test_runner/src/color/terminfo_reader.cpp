// Parses compiled terminfo files. Every count in a file is checked against
// the bytes that are actually there before anything is read.
#include "color/terminfo_reader.hpp"

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "color/terminfo_capability_names.hpp"

namespace test_runner {
namespace {

// Reads little-endian values from the front of a byte range; every read
// fails instead of going past the end.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    std::size_t offset() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

    std::optional<std::span<const unsigned char>> take(std::size_t count) {
        if (count > remaining())
            return std::nullopt;
        auto piece = bytes_.subspan(pos_, count);
        pos_ += count;
        return piece;
    }

    // Sections after an odd number of bytes start at the next even offset.
    bool align_even() { return pos_ % 2 == 0 || take(1).has_value(); }

private:
    std::span<const unsigned char> bytes_;
    std::size_t pos_ = 0;
};

int read_i16(std::span<const unsigned char> bytes, std::size_t index) {
    auto low = static_cast<unsigned>(bytes[2 * index]);
    auto high = static_cast<unsigned>(bytes[2 * index + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

int read_number(std::span<const unsigned char> bytes, std::size_t index, std::size_t width) {
    if (width == 2)
        return read_i16(bytes, index);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(bytes[4 * index + i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

// A header count: a 16-bit value that must not be negative.
std::optional<std::size_t> read_count(std::span<const unsigned char> header, std::size_t index) {
    int value = read_i16(header, index);
    if (value < 0)
        return std::nullopt;
    return static_cast<std::size_t>(value);
}

// The NUL-terminated text at offset in table; nothing when the offset marks
// the capability absent, lies outside the table or the text runs off its end.
std::optional<std::string> string_at(std::span<const unsigned char> table, int offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size())
        return std::nullopt;
    auto start = static_cast<std::size_t>(offset);
    for (std::size_t end = start; end < table.size(); ++end) {
        if (table[end] == 0) {
            auto chars = table.subspan(start, end - start);
            return std::string(chars.begin(), chars.end());
        }
    }
    return std::nullopt;
}

std::vector<std::string> split_names(std::span<const unsigned char> section) {
    std::string all;
    for (unsigned char byte : section) {
        if (byte == 0)
            break;
        all.push_back(static_cast<char>(byte));
    }
    std::vector<std::string> names;
    if (all.empty())
        return names;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = all.find('|', start);
        names.push_back(all.substr(start, bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return names;
}

void store_boolean(TerminfoEntry& entry, std::string_view name, unsigned char value) {
    if (value <= 1)
        entry.booleans.emplace(name, value == 1);
}

void store_number(TerminfoEntry& entry, std::string_view name, int value) {
    if (value >= 0)
        entry.numbers.emplace(name, value);
}

// The user-defined capabilities after the standard ones: a header of five
// counts, the booleans, the numbers, the offsets of the string values and
// then of every capability's name, and one table holding the string values
// followed by the names. Gives false, changing nothing, when it does not fit.
bool parse_extended(ByteCursor& cursor, std::size_t number_width, TerminfoEntry& entry) {
    auto header = cursor.take(10);
    if (!header)
        return false;
    auto bool_count = read_count(*header, 0);
    auto num_count = read_count(*header, 1);
    auto str_count = read_count(*header, 2);
    // Index 3 counts the table's items; the offsets already say where they are.
    auto table_size = read_count(*header, 4);
    if (!bool_count || !num_count || !str_count || !table_size)
        return false;

    auto bools = cursor.take(*bool_count);
    if (!bools || !cursor.align_even())
        return false;
    auto nums = cursor.take(*num_count * number_width);
    std::size_t name_count = *bool_count + *num_count + *str_count;
    auto offsets = cursor.take((*str_count + name_count) * 2);
    auto table = offsets ? cursor.take(*table_size) : std::nullopt;
    if (!nums || !table)
        return false;

    // Name offsets count from the end of the string values, which are stored
    // one after another in offset order.
    std::vector<std::optional<std::string>> values;
    std::size_t names_start = 0;
    for (std::size_t i = 0; i < *str_count; ++i) {
        values.push_back(string_at(*table, read_i16(*offsets, i)));
        if (values.back())
            names_start += values.back()->size() + 1;
    }
    if (names_start > table->size())
        return false;
    auto name_table = table->subspan(names_start);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < name_count; ++i) {
        auto name = string_at(name_table, read_i16(*offsets, *str_count + i));
        if (!name || name->empty())
            return false;
        names.push_back(std::move(*name));
    }

    for (std::size_t i = 0; i < *bool_count; ++i)
        store_boolean(entry, names[i], (*bools)[i]);
    for (std::size_t i = 0; i < *num_count; ++i)
        store_number(entry, names[*bool_count + i], read_number(*nums, i, number_width));
    for (std::size_t i = 0; i < *str_count; ++i) {
        if (values[i])
            entry.strings.emplace(names[*bool_count + *num_count + i], std::move(*values[i]));
    }
    return true;
}

}  // namespace

std::optional<TerminfoEntry> parse_terminfo(std::span<const unsigned char> bytes) {
    ByteCursor cursor(bytes);
    auto header = cursor.take(12);
    if (!header)
        return std::nullopt;
    std::size_t number_width = 0;
    switch (read_i16(*header, 0)) {
        case TERMINFO_MAGIC:
            number_width = 2;
            break;
        case TERMINFO_MAGIC_32BIT:
            number_width = 4;
            break;
        default:
            return std::nullopt;
    }
    auto names_size = read_count(*header, 1);
    auto bool_count = read_count(*header, 2);
    auto num_count = read_count(*header, 3);
    auto str_count = read_count(*header, 4);
    auto table_size = read_count(*header, 5);
    if (!names_size || !bool_count || !num_count || !str_count || !table_size)
        return std::nullopt;

    auto names = cursor.take(*names_size);
    auto bools = names ? cursor.take(*bool_count) : std::nullopt;
    if (!bools || !cursor.align_even())
        return std::nullopt;
    auto nums = cursor.take(*num_count * number_width);
    auto offsets = nums ? cursor.take(*str_count * 2) : std::nullopt;
    auto table = offsets ? cursor.take(*table_size) : std::nullopt;
    if (!table)
        return std::nullopt;

    TerminfoEntry entry;
    entry.names = split_names(*names);
    auto bool_names = standard_boolean_names();
    for (std::size_t i = 0; i < *bool_count && i < bool_names.size(); ++i)
        store_boolean(entry, bool_names[i], (*bools)[i]);
    auto num_names = standard_number_names();
    for (std::size_t i = 0; i < *num_count && i < num_names.size(); ++i)
        store_number(entry, num_names[i], read_number(*nums, i, number_width));
    auto str_names = standard_string_names();
    for (std::size_t i = 0; i < *str_count && i < str_names.size(); ++i) {
        if (auto value = string_at(*table, read_i16(*offsets, i)))
            entry.strings.emplace(str_names[i], std::move(*value));
    }

    // The extended section is optional; a broken one costs only its own
    // capabilities, which are added all together or not at all (parse_extended
    // stores nothing until the whole section has been read).
    if (cursor.align_even() && cursor.remaining() > 0)
        (void)parse_extended(cursor, number_width, entry);
    return entry;
}

std::optional<TerminfoEntry> read_terminfo_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    // One byte more than the limit tells a file at the limit from a larger one.
    std::vector<char> bytes(MAX_TERMINFO_FILE_BYTES + 1);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.bad())
        return std::nullopt;
    auto size = static_cast<std::size_t>(file.gcount());
    if (size > MAX_TERMINFO_FILE_BYTES)
        return std::nullopt;
    // unsigned char may alias the bytes of any object, so this view is sound.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    return parse_terminfo(std::span<const unsigned char>(data, size));
}

}  // namespace test_runner
