// The compiled terminfo reader, on files built byte by byte.
#include "color/terminfo_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "color/terminfo_capability_names.hpp"
#include "temp_dir.hpp"
#include "terminfo_builder.hpp"

namespace test_runner {
namespace {

using testing::build_terminfo;
using testing::put_at;
using testing::standard_part_size;
using testing::TempDir;
using testing::TerminfoImage;

// Standard positions, spelled out here so that the tests do not take them
// from the table under test.
constexpr std::size_t BOOL_AM = 1;
// Setting position 4 as the highest makes the sample file hold five booleans, 0 to 4.
constexpr std::size_t BOOL_XENL = 4;
constexpr std::size_t NUM_COLS = 0;
// sample_image leaves this position to the filler -1, so the expected entry has no "it".
constexpr std::size_t NUM_IT = 1;
constexpr std::size_t NUM_LINES = 2;
constexpr std::size_t NUM_COLORS = 13;
constexpr std::size_t NUM_PAIRS = 14;
constexpr std::size_t STR_BOLD = 27;
constexpr std::size_t STR_SGR0 = 39;
constexpr std::size_t STR_SGR = 131;
constexpr std::size_t STR_OP = 297;
constexpr std::size_t STR_SETAF = 359;
constexpr std::size_t STR_SETAB = 360;

// Positions skipped on the way to index get an empty optional, which means an absent string. The
// filler is spelled out as std::optional<std::string> so that it has the element type of
// image.strings.
void put_string(TerminfoImage& image, std::size_t index, std::optional<std::string> value) {
    put_at(image.strings, index, std::move(value), std::optional<std::string>{});
}

// wide selects 32-bit numbers instead of 16-bit ones and changes nothing else. Both forms must
// parse to sample_entry, so a capability added here has to be added there too.
TerminfoImage sample_image(bool wide) {
    TerminfoImage image;
    image.names = "sample|sample-16|a sample terminal";
    image.wide_numbers = wide;
    // The filler 0 makes skipped booleans false, not absent, which is why sample_entry lists bw,
    // xsb and xhp as false.
    put_at<unsigned char>(image.booleans, BOOL_AM, 1, 0);
    put_at<unsigned char>(image.booleans, BOOL_XENL, 1, 0);
    put_at(image.numbers, NUM_COLS, 80, -1);
    put_at(image.numbers, NUM_LINES, 24, -1);
    put_at(image.numbers, NUM_COLORS, 16, -1);
    // Negative like the filler of the gaps, so pairs has no key in sample_entry.
    put_at(image.numbers, NUM_PAIRS, -2, -1);
    put_string(image, STR_BOLD, "\x1b[1m");
    put_string(image, STR_SGR0, "\x1b(B\x1b[m");
    put_string(image, STR_SETAF, "\x1b[3%p1%dm");
    put_string(image, STR_SETAB, "\x1b[4%p1%dm");
    // An absent string still owns a slot in the offset array.
    // StringOffsetsThatPointNowhereAreAbsent later writes an offset into this one.
    put_string(image, STR_OP, std::nullopt);
    return image;
}

// What sample_image must parse to. A false boolean keeps its key, while an absent number or string
// has none. The tests compare whole entries, so an extra key fails them as much as a missing one.
TerminfoEntry sample_entry() {
    TerminfoEntry entry;
    entry.names = {"sample", "sample-16", "a sample terminal"};
    entry.booleans = {{"bw", false}, {"am", true}, {"xsb", false}, {"xhp", false}, {"xenl", true}};
    entry.numbers = {{"cols", 80}, {"lines", 24}, {"colors", 16}};
    entry.strings = {{"bold", "\x1b[1m"},
                     {"sgr0", "\x1b(B\x1b[m"},
                     {"setaf", "\x1b[3%p1%dm"},
                     {"setab", "\x1b[4%p1%dm"}};
    return entry;
}

// Qq and Nope have a name but no value. Their names still take slots, so the section has 3 + 2 + 3
// = 8 name offsets, a count that the test of broken sections builds its positions on.
TerminfoImage extended_image(bool wide) {
    TerminfoImage image = sample_image(wide);
    image.has_extended = true;
    image.extended_booleans = {{"AX", 1}, {"XT", 1}, {"Zz", 0}};
    image.extended_numbers = {{"U8", 1}, {"Qq", -1}};
    image.extended_strings = {{"E3", "\x1b[3J"}, {"Nope", std::nullopt}, {"Ms", "\x1b]52;%p1%s\a"}};
    return image;
}

// Extended capabilities land in the same maps as the standard ones, under the names carried by the
// file. Qq and Nope leave no key, but the false Zz keeps one.
TerminfoEntry extended_entry() {
    TerminfoEntry entry = sample_entry();
    entry.booleans.insert({{"AX", true}, {"XT", true}, {"Zz", false}});
    entry.numbers.insert({"U8", 1});
    entry.strings.insert({{"E3", "\x1b[3J"}, {"Ms", "\x1b]52;%p1%s\a"}});
    return entry;
}

// The vector parameter lets a test write parse({}) for an empty buffer.
std::optional<TerminfoEntry> parse(const std::vector<unsigned char>& bytes) {
    return parse_terminfo(bytes);
}

// Standard values have no names in the file, only positions, so one name missing from a table
// would shift all names after it. Checking the sizes and the last positions, 43, 38 and 413,
// reveals such a shift.
TEST(TerminfoCapabilityNames, StandardPositions) {
    EXPECT_EQ(standard_boolean_names().size(), 44U);
    EXPECT_EQ(standard_number_names().size(), 39U);
    EXPECT_EQ(standard_string_names().size(), 414U);
    struct Case {
        std::span<const std::string_view> table;
        std::size_t position;
        std::string_view name;
    };
    const Case cases[] = {
        {standard_boolean_names(), 0, "bw"},
        {standard_boolean_names(), BOOL_AM, "am"},
        {standard_boolean_names(), BOOL_XENL, "xenl"},
        {standard_boolean_names(), 28, "bce"},
        {standard_boolean_names(), 43, "OTxr"},
        {standard_number_names(), NUM_COLS, "cols"},
        {standard_number_names(), NUM_IT, "it"},
        {standard_number_names(), NUM_COLORS, "colors"},
        {standard_number_names(), NUM_PAIRS, "pairs"},
        {standard_number_names(), 38, "OTkn"},
        {standard_string_names(), 0, "cbt"},
        {standard_string_names(), 10, "cup"},
        {standard_string_names(), STR_BOLD, "bold"},
        {standard_string_names(), STR_SGR0, "sgr0"},
        {standard_string_names(), STR_SGR, "sgr"},
        {standard_string_names(), STR_OP, "op"},
        {standard_string_names(), STR_SETAF, "setaf"},
        {standard_string_names(), STR_SETAB, "setab"},
        {standard_string_names(), 413, "box1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.table[c.position], c.name) << "position " << c.position;
}

TEST(TerminfoReader, ReadsBothMagics) {
    EXPECT_EQ(parse(build_terminfo(sample_image(false))), sample_entry());
    EXPECT_EQ(parse(build_terminfo(sample_image(true))), sample_entry());
}

TEST(TerminfoReader, ThirtyTwoBitNumbersKeepTheirHighBits) {
    TerminfoImage image = sample_image(true);
    // Neither value fits in 16 bits: cut to its low half, 0x1000000 would become 0 and 0x12345
    // would become 0x2345.
    image.numbers[NUM_COLORS] = 0x1000000;
    image.numbers[NUM_COLS] = 0x12345;
    TerminfoEntry expected = sample_entry();
    expected.numbers["colors"] = 0x1000000;
    expected.numbers["cols"] = 0x12345;
    EXPECT_EQ(parse(build_terminfo(image)), expected);
}

TEST(TerminfoReader, NegativeNumbersAreAbsent) {
    // Both widths are tried because the sign has to survive reading from two bytes and from four.
    // -7 shows that any negative number counts as absent, not just -1 and -2.
    for (bool wide : {false, true}) {
        TerminfoImage image = sample_image(wide);
        image.numbers[NUM_COLS] = -2;
        image.numbers[NUM_LINES] = -7;
        TerminfoEntry expected = sample_entry();
        expected.numbers.erase("cols");
        expected.numbers.erase("lines");
        EXPECT_EQ(parse(build_terminfo(image)), expected) << "wide " << wide;
    }
}

TEST(TerminfoReader, BooleanBytesOtherThanZeroAndOneAreAbsent) {
    TerminfoImage image = sample_image(false);
    image.booleans[BOOL_AM] = 0xFE;  // cancelled
    TerminfoEntry expected = sample_entry();
    // The key goes away altogether; a cancelled boolean is not the same as a false one.
    expected.booleans.erase("am");
    EXPECT_EQ(parse(build_terminfo(image)), expected);
}

// A name section and booleans of odd total length are followed by one
// padding byte, so the numbers start at an even offset.
TEST(TerminfoReader, PaddingAfterTheBooleans) {
    struct Names {
        std::string text;
        std::vector<std::string> split;
    };
    // With its closing NUL, "ab" takes 3 bytes and "abc" takes 4, so the texts give both odd and
    // even name sections.
    const Names cases[] = {
        {"ab", {"ab"}},
        {"abc", {"abc"}},
        {"abcd|long name", {"abcd", "long name"}},
        {"abcd|long name!", {"abcd", "long name!"}},
    };
    for (const auto& [names, split] : cases) {
        // For "ab", 5 booleans end the section at 3 + 5 = 8 bytes without padding, while 6 end it
        // at 9 and need the pad byte.
        for (std::size_t bool_count : {0U, 1U, 5U, 6U}) {
            TerminfoImage image = sample_image(false);
            image.names = names;
            image.booleans.assign(bool_count, 1);
            TerminfoEntry expected = sample_entry();
            expected.names = split;
            expected.booleans.clear();
            for (std::size_t i = 0; i < bool_count; ++i)
                expected.booleans[std::string(standard_boolean_names()[i])] = true;
            // A pad byte missed or wrongly skipped would shift the numbers by one byte, so
            // comparing the whole entry is enough to notice it.
            EXPECT_EQ(parse(build_terminfo(image)), expected)
                << "names " << names << ", booleans " << bool_count;
        }
    }
}

// An empty name section gives no names at all, not one empty name. Otherwise empty parts are kept,
// including the one after a trailing bar.
TEST(TerminfoReader, SplitsTheNames) {
    struct Case {
        std::string names;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"a|b|c d", {"a", "b", "c d"}},
        {"a||b|", {"a", "", "b", ""}},
    };
    for (const auto& c : cases) {
        TerminfoImage image = sample_image(false);
        image.names = c.names;
        auto entry = parse(build_terminfo(image));
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(entry.has_value()) << c.names;
        EXPECT_EQ(entry->names, c.expected) << c.names;
    }
}

TEST(TerminfoReader, StringOffsetsThatPointNowhereAreAbsent) {
    TerminfoImage image = sample_image(false);
    auto bytes = build_terminfo(image);
    // The last of the six 16-bit header fields, low byte first: the size of the string table in
    // bytes.
    auto table_size = static_cast<std::size_t>(bytes[10] | (bytes[11] << 8));
    // Counted back from the end of the file: without an extended section the string table comes
    // last, and the offsets, two bytes per string, come right before it.
    std::size_t offsets_at = bytes.size() - table_size - 2 * image.strings.size();
    auto set_offset = [&](std::size_t index, int value) {
        // The cast wraps negative values to two's complement: -2 becomes 0xFFFE, stored as 0xFE,
        // 0xFF.
        auto bits = static_cast<std::uint16_t>(value);
        bytes[offsets_at + 2 * index] = static_cast<unsigned char>(bits & 0xFF);
        bytes[offsets_at + 2 * index + 1] = static_cast<unsigned char>(bits >> 8);
    };
    set_offset(STR_BOLD, -2);                            // cancelled
    set_offset(STR_SGR0, static_cast<int>(table_size));  // just past the table
    set_offset(STR_SETAB, 0x7FFF);                       // far past it
    set_offset(STR_OP, 2);                               // inside the bold string: its tail
    TerminfoEntry expected = sample_entry();
    expected.strings.erase("bold");
    expected.strings.erase("sgr0");
    expected.strings.erase("setab");
    // Offset 2 skips the escape character and the bracket of "\x1b[1m". An offset into the middle
    // of another string is valid and reads up to that string's NUL.
    expected.strings["op"] = "1m";
    EXPECT_EQ(parse(bytes), expected);
}

TEST(TerminfoReader, AStringWithoutItsNulIsAbsent) {
    TerminfoImage image = sample_image(false);
    auto bytes = build_terminfo(image);
    // Cut the table's final NUL, which ends the last string (setab).
    bytes.pop_back();
    // The header has to shrink along with the file. With the old size the table would reach past
    // the end, and the whole file would be rejected instead of one string.
    std::uint16_t table_size = static_cast<std::uint16_t>((bytes[10] | (bytes[11] << 8)) - 1);
    bytes[10] = static_cast<unsigned char>(table_size & 0xFF);
    bytes[11] = static_cast<unsigned char>(table_size >> 8);
    TerminfoEntry expected = sample_entry();
    expected.strings.erase("setab");
    EXPECT_EQ(parse(bytes), expected);
}

TEST(TerminfoReader, ValuesBeyondTheStandardTablesAreSkipped) {
    TerminfoImage image = sample_image(false);
    // The filler is 1 here, so positions 5 to 50 are all true. Those up to 43 have names and must
    // appear; 44 to 50 must vanish.
    put_at<unsigned char>(image.booleans, 50, 1, 1);
    // Likewise positions 15 to 45 become 9, and only those up to 38 have a name.
    put_at(image.numbers, 45, 9, 9);
    put_string(image, 420, "extra");
    TerminfoEntry expected = sample_entry();
    for (std::size_t i = 0; i < standard_boolean_names().size(); ++i)
        expected.booleans[std::string(standard_boolean_names()[i])] = image.booleans[i] == 1;
    // The expectation is derived from the image, and the sign test drops the gaps at -1 and the
    // cancelled pairs at -2.
    for (std::size_t i = 0; i < standard_number_names().size(); ++i) {
        if (image.numbers[i] >= 0)
            expected.numbers[std::string(standard_number_names()[i])] = image.numbers[i];
    }
    EXPECT_EQ(parse(build_terminfo(image)), expected);
}

// Run for both widths, since the extended numbers and the offsets behind them must be found in
// either format.
TEST(TerminfoReader, ReadsTheExtendedSection) {
    EXPECT_EQ(parse(build_terminfo(extended_image(false))), extended_entry());
    EXPECT_EQ(parse(build_terminfo(extended_image(true))), extended_entry());
}

TEST(TerminfoReader, ExtendedSectionAfterAnOddStringTable) {
    TerminfoImage image = extended_image(false);
    put_string(image, STR_BOLD, "\x1b[1;m");  // the table grows by one byte
    TerminfoImage even = extended_image(false);
    // Makes sure that the two images really differ in parity. The extended header starts at an
    // even offset, so exactly one of them has a pad byte before it; with equal parity one case
    // would go untested.
    ASSERT_NE(standard_part_size(image) % 2, standard_part_size(even) % 2);
    TerminfoEntry expected = extended_entry();
    expected.strings["bold"] = "\x1b[1;m";
    EXPECT_EQ(parse(build_terminfo(image)), expected);
    EXPECT_EQ(parse(build_terminfo(even)), extended_entry());
}

TEST(TerminfoReader, ABrokenExtendedSectionKeepsTheStandardCapabilities) {
    auto base = build_terminfo(extended_image(false));
    std::size_t ext = standard_part_size(extended_image(false));
    // Steps over the pad byte that follows a standard part of odd size.
    ext += ext % 2;
    struct Case {
        std::string what;
        std::size_t offset;
        unsigned char value;
    };
    // Extended header: 5 counts of 2 bytes; then 3 booleans, a pad byte, 2
    // numbers, 3 value offsets and 8 name offsets.
    std::size_t name_offsets = ext + 10 + 4 + 4 + 6;
    // Values are stored low byte first, so an odd distance from ext hits a high byte: 0x80 at ext
    // + 1 turns the count 3 into 0x8003, which is negative. At ext + 4 the low byte changes, and 3
    // strings become 64.
    const Case cases[] = {
        {"negative boolean count", ext + 1, 0x80},
        {"too many strings", ext + 4, 0x40},
        {"table larger than the file", ext + 8, 0x7F},
        {"name offset past the table", name_offsets + 1, 0x20},
        {"name offset negative", name_offsets + 3, 0xFF},
    };
    for (const auto& c : cases) {
        auto bytes = base;
        bytes[c.offset] = c.value;
        // The extended section counts as a whole: even its undamaged capabilities are dropped when
        // one part of it is bad.
        EXPECT_EQ(parse(bytes), sample_entry()) << c.what;
    }
}

TEST(TerminfoReader, RejectsUnknownMagicAndNegativeCounts) {
    auto good = build_terminfo(sample_image(false));
    struct Case {
        std::string what;
        std::size_t offset;
        unsigned char value;
    };
    // Offsets 3, 5, 7, 9 and 11 are the high bytes of the header's sizes and counts, so 0x80 or
    // 0xFF there sets the sign bit. Unlike damage to the extended section, each of these costs the
    // whole entry.
    const Case cases[] = {
        {"magic 0433", 0, 0x1B},
        {"byte-swapped magic", 0, 0x01},
        {"magic 01037", 1, 0x00},
        {"negative name size", 3, 0x80},
        {"negative boolean count", 5, 0xFF},
        {"negative number count", 7, 0x80},
        {"negative string count", 9, 0x80},
        {"negative table size", 11, 0x80},
        {"table larger than the file", 10, 0xFF},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        bytes[c.offset] = c.value;
        EXPECT_EQ(parse(bytes), std::nullopt) << c.what;
    }
    // An empty buffer is too short even for the header.
    EXPECT_EQ(parse({}), std::nullopt);
}

// Every prefix of a file either lacks part of the standard sections (no
// entry) or cuts only the extended section (the standard capabilities).
TEST(TerminfoReader, EveryTruncationIsRejectedOrDropsOnlyTheExtendedPart) {
    for (bool wide : {false, true}) {
        TerminfoImage image = extended_image(wide);
        auto bytes = build_terminfo(image);
        std::size_t standard = standard_part_size(image);
        for (std::size_t length = 0; length <= bytes.size(); ++length) {
            // A copy of exactly this length, not a view into bytes, so that a read past the cut
            // really leaves the buffer.
            std::vector<unsigned char> prefix(bytes.begin(),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(length));
            std::optional<TerminfoEntry> expected;
            // The full length must be tested first, since it also satisfies length >= standard.
            if (length == bytes.size())
                expected = extended_entry();
            else if (length >= standard)
                expected = sample_entry();
            EXPECT_EQ(parse(prefix), expected) << "length " << length << ", wide " << wide;
        }
    }
}

// Any single corrupted byte gives an entry or none, but never reads outside
// the buffer (the sanitizer build checks that) or yields a string holding NUL.
TEST(TerminfoReader, SurvivesEveryCorruptedByte) {
    for (bool wide : {false, true}) {
        auto good = build_terminfo(extended_image(wide));
        for (std::size_t at = 0; at < good.size(); ++at) {
            // Edge values of a byte: zero, one, the largest positive signed value, the sign bit
            // alone, and -2 and -1, which mark cancelled and absent values.
            for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
                auto bytes = good;
                bytes[at] = static_cast<unsigned char>(value);
                auto entry = parse(bytes);
                // Rejecting the file is a valid outcome. When there is an entry its values may
                // differ from the original, so only the rules that hold for any entry are checked.
                if (!entry)
                    continue;
                for (const auto& [name, text] : entry->strings) {
                    EXPECT_EQ(text.find('\0'), std::string::npos) << name << " at " << at;
                    EXPECT_FALSE(name.empty()) << "at " << at;
                }
            }
        }
    }
}

TEST(TerminfoReader, ReadsAFile) {
    TempDir dir;
    auto bytes = build_terminfo(extended_image(false));
    auto path = dir.write("s/sample", bytes);
    EXPECT_EQ(read_terminfo_file(path), extended_entry());
    EXPECT_EQ(read_terminfo_file(dir.path() / "s" / "missing"), std::nullopt);
    // A directory exists but is no terminfo file, and gives no entry just like a missing path.
    EXPECT_EQ(read_terminfo_file(dir.path() / "s"), std::nullopt);
}

TEST(TerminfoReader, RefusesAFileOverTheSizeLimit) {
    TempDir dir;
    auto bytes = build_terminfo(sample_image(false));
    // The sections parse; what follows them is ignored up to the limit.
    bytes.resize(MAX_TERMINFO_FILE_BYTES, 0);
    auto at_limit = dir.write("at-limit", bytes);
    // The two files differ by this single zero byte, so only the limit can explain the different
    // results. The limit itself is still accepted.
    bytes.push_back(0);
    auto over_limit = dir.write("over-limit", bytes);
    EXPECT_EQ(read_terminfo_file(at_limit), sample_entry());
    EXPECT_EQ(read_terminfo_file(over_limit), std::nullopt);
}

}  // namespace
}  // namespace test_runner
