// Trimming and blank tests on UTF-8 text, valid and invalid.
#include "sync/unicode_whitespace.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ingest_test_support.hpp"

namespace {

using service::sync::github_ingest::is_blank;
using service::sync::github_ingest::trim_whitespace;

// The White_Space code points of the Unicode character database (PropList.txt).
const std::set<char32_t>& white_space_code_points() {
    // Built on the first call and shared afterwards, so the loop over all code points does not
    // rebuild the set. The points are written out by hand to keep the expected result independent
    // of the functions under test.
    static const std::set<char32_t> points{0x09,   0x0a,   0x0b,   0x0c,   0x0d,   0x20,   0x85,
                                           0xa0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                           0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200a, 0x2028,
                                           0x2029, 0x202f, 0x205f, 0x3000};
    return points;
}

// Encodes one code point in one to four bytes, chosen by its size. It does not check its input:
// callers must leave out surrogates and values above 0x10ffff.
std::string utf8(char32_t cp) {
    std::string out;
    auto put = [&out](std::uint32_t byte) { out += static_cast<char>(byte); };
    const auto c = static_cast<std::uint32_t>(cp);
    // U+0000 takes this branch too and gives a string of one NUL byte, not an empty string.
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        // For U+00A0, 0xa0 >> 6 is 2, giving the lead byte 0xc2; the low six bits, 0x20, give
        // 0xa0.
        put(0xc0 | (c >> 6));
        put(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        // For U+2003 the three bytes are 0xe2, 0x80 and 0x83: the top four bits are 2, the middle
        // six 0 and the low six 3.
        put(0xe0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3f));
        put(0x80 | (c & 0x3f));
    } else {
        put(0xf0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3f));
        put(0x80 | ((c >> 6) & 0x3f));
        put(0x80 | (c & 0x3f));
    }
    return out;
}

TEST(UnicodeWhitespace, EveryCodePointIsBlankExactlyWhenItIsWhiteSpace) {
    for (char32_t cp = 0; cp <= 0x10ffff; ++cp) {
        // Surrogates have no valid UTF-8 form, so they are no characters to classify.
        if (cp >= 0xd800 && cp <= 0xdfff)
            continue;
        const bool expected = white_space_code_points().contains(cp);
        const std::string text = utf8(cp);
        // ASSERT stops at the first mismatch; with EXPECT, a broken classifier could print a
        // failure for over a million code points.
        ASSERT_EQ(is_blank(text), expected) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
    }
}

TEST(UnicodeWhitespace, EachWhiteSpaceCharacterIsTrimmedAtEitherEndOnly) {
    for (const char32_t cp : white_space_code_points()) {
        const std::string ws = utf8(cp);
        // The same character also sits between x and y, where trimming must leave it alone.
        const std::string inner = std::string("x").append(ws).append("y");
        EXPECT_EQ(trim_whitespace(std::string(ws).append(inner).append(ws)), inner)
            << "U+" << std::hex << static_cast<std::uint32_t>(cp);
    }
}

struct TrimCase {
    const char* name;
    // A std::string carries its length, so a case can hold a NUL byte, which would cut a C string
    // short.
    std::string input;
    std::string expected;
};

class TrimWhitespace : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimWhitespace, GivesTheInnerBytesUnchanged) {
    // The reference matters: the trimmed view points into c.input, which has to stay alive through
    // the checks below.
    const TrimCase& c = GetParam();
    const std::string_view trimmed = trim_whitespace(c.input);
    EXPECT_EQ(trimmed, c.expected);
    // A view into the input, never a copy.
    if (!trimmed.empty()) {
        // The position is checked only for a non-empty result; where an empty view points is left
        // open.
        EXPECT_GE(trimmed.data(), c.input.data());
        EXPECT_LE(trimmed.data() + trimmed.size(), c.input.data() + c.input.size());
    }
    // Ties the two functions together: a text is blank exactly when trimming leaves nothing, which
    // includes the empty input.
    EXPECT_EQ(is_blank(c.input), c.expected.empty());
}

// The invalid cases guard the scans from both ends. In "\x80\xe2\x80\x83" the last three bytes are
// an em space and go, but the stray 0x80 before them stays. "x\xe2\x80" lacks the third byte, so
// nothing is cut. The bytes 0xc0 0xa0 would decode to a space in a lax decoder, yet must be kept.
// The NUL case passes explicit lengths because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimWhitespace,
    ::testing::Values(
        TrimCase{"empty", "", ""}, TrimCase{"spaces_only", "   ", ""},
        TrimCase{"ascii_controls", "\t\n\v\f\r x \r\n", "x"},
        TrimCase{"inner_space_kept", "  a b  ", "a b"},
        TrimCase{"nbsp_em_space_ideographic", "\xc2\xa0\xe2\x80\x83x\xe3\x80\x80", "x"},
        TrimCase{"mixed_run", " \xe3\x80\x80\xc2\xa0 \xe2\x80\xa8x\xe2\x80\xa9\xe2\x81\x9f\xc2\x85",
                 "x"},
        TrimCase{"only_unicode_whitespace", "\xe1\x9a\x80\xe2\x80\x8a\xe2\x80\xaf", ""},
        // Not White_Space: zero width space, byte order mark, Mongolian vowel separator,
        // U+001C information separator.
        TrimCase{"zero_width_space", "\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b"},
        TrimCase{"bom", "\xef\xbb\xbf", "\xef\xbb\xbf"},
        TrimCase{"mongolian_vowel_separator", "\xe1\xa0\x8e", "\xe1\xa0\x8e"},
        TrimCase{"file_separator", "\x1c", "\x1c"},
        TrimCase{"nul_is_not_whitespace", std::string(" \0 ", 3), std::string("\0", 1)},
        // Invalid UTF-8 is kept byte for byte.
        TrimCase{"lone_lead_byte_at_end", " x\xc2", "x\xc2"},
        TrimCase{"lead_byte_then_space", "\xc2 x", "\xc2 x"},
        TrimCase{"lone_lead_byte", "\xc2", "\xc2"},
        TrimCase{"truncated_em_space_at_end", "x\xe2\x80", "x\xe2\x80"},
        TrimCase{"truncated_em_space_at_start", "\xe2\x80", "\xe2\x80"},
        TrimCase{"lone_continuation_bytes", "\xa0\x80", "\xa0\x80"},
        TrimCase{"stray_byte_before_nbsp", "\xff\xc2\xa0", "\xff"},
        TrimCase{"stray_continuation_then_em_space", "\x80\xe2\x80\x83", "\x80"},
        TrimCase{"nbsp_then_lead_byte", "\xc2\xa0\xc2", "\xc2"},
        TrimCase{"overlong_space_is_not_space", "\xc0\xa0", "\xc0\xa0"},
        TrimCase{"high_bytes", " \xfe\xff ", "\xfe\xff"}),
    ingest_test::CaseName());

}  // namespace
