// Debug texts of values and quoted literals, as failed checks show them.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/utf8_lossy.hpp"
#include "test_runner/debug_format.hpp"

namespace test_runner {
namespace {

TEST(QuotedLiteral, EscapesQuotesBackslashesAndControls) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Expected texts are raw strings, so a backslash in them is one the output must hold. The NUL
    // case passes its length, 7 = 3 + 1 + 3, because a string built from the bare literal would
    // end at the NUL. Controls without a short escape show as two lowercase hex digits, while
    // whole UTF-8 characters stay as they are.
    const std::vector<Case> cases = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"line\nnext\r\ttab", R"("line\nnext\r\ttab")"},
        {std::string("nul\0end", 7), R"("nul\0end")"},
        {"\x01\x1b\x7f", R"("\x01\x1b\x7f")"},
        {"caf\xc3\xa9 \xe2\x80\x94", "\"caf\xc3\xa9 \xe2\x80\x94\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted_literal(c.input), c.expected) << c.input;
    }
}

// Bytes that are not UTF-8 are escaped one by one, so that two different
// texts never show alike: as decoded output each would be one U+FFFD.
TEST(QuotedLiteral, EscapesEachByteThatIsNotUtf8) {
    struct Case {
        const char* label;
        std::string input;
        std::string expected;
    };
    // In the case cut short before a valid character, e2 82 still wants a continuation byte and c3
    // is not one. The two bytes are escaped, and reading resumes at c3, so that c3 a9 stays whole.
    const std::vector<Case> cases = {
        {"a byte that starts nothing", "\xff", R"("\xff")"},
        {"another one", "\xfe", R"("\xfe")"},
        {"a continuation byte alone", "a\x80z", R"("a\x80z")"},
        {"a sequence cut short", "\xe2\x82", R"("\xe2\x82")"},
        {"a sequence cut short before a valid character", "\xe2\x82\xc3\xa9",
         "\"\\xe2\\x82\xc3\xa9\""},
        {"an overlong encoding of '/'", "\xc0\xaf", R"("\xc0\xaf")"},
        {"a surrogate", "\xed\xa0\x80", R"("\xed\xa0\x80")"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},
        {"the largest character stays", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quoted_literal(c.input), c.expected) << c.label;
    // As a report shows them, its output decoded.
    EXPECT_NE(decode_utf8_lossy(debug_text(std::string("\xff"))),
              decode_utf8_lossy(debug_text(std::string("\xfe"))));
    // A char is shown like a string of one character, so a lone byte above 7f is escaped here too.
    EXPECT_EQ(debug_text('\xff'), R"("\xff")");
}

}  // namespace
}  // namespace test_runner

namespace elsewhere {
// Has a debug_text beside it but no stream operator. The overload is outside test_runner, so
// argument-dependent lookup has to find it, also for the elements of a vector.
struct Custom {
    int value;
};
std::string debug_text(const Custom& c) {
    return "Custom(" + std::to_string(c.value) + ")";
}

// The counterpart of Custom: it can be streamed but has no debug_text of its own, so its text has
// to come from the operator.
struct Streamed {
    int value;
};
std::ostream& operator<<(std::ostream& out, const Streamed& s) {
    return out << "Streamed<" << s.value << ">";
}

// 200 does not fit a signed 8-bit value, and a uint8_t would stream as a character; the text must
// be the unsigned number.
enum class Colour : std::uint8_t { red = 1, blue = 200 };
enum Plain { first = -3 };
}  // namespace elsewhere

namespace test_runner {
namespace {
using elsewhere::Colour;
using elsewhere::Custom;
using elsewhere::Streamed;

TEST(DebugText, FormatsByKind) {
    EXPECT_EQ(debug_text(std::size_t{2}), "2");
    EXPECT_EQ(debug_text(-7), "-7");
    EXPECT_EQ(debug_text(UINT64_MAX), "18446744073709551615");
    // uint8_t is a character type to iostreams, yet has to show as a number; only the plain char
    // below is quoted.
    EXPECT_EQ(debug_text(std::uint8_t{200}), "200");
    EXPECT_EQ(debug_text(true), "true");
    EXPECT_EQ(debug_text('q'), R"("q")");
    EXPECT_EQ(debug_text(std::string("x\"y")), R"("x\"y")");
    EXPECT_EQ(debug_text("lit"), R"("lit")");
    EXPECT_EQ(debug_text(std::vector<std::string>{}), "[]");
    EXPECT_EQ(debug_text(std::vector<std::string>{"octocat"}), R"(["octocat"])");
    EXPECT_EQ(debug_text(std::vector<std::string>{"a", "b"}), R"(["a", "b"])");
    EXPECT_EQ(debug_text(std::vector<int>{1, 2, 3}), "[1, 2, 3]");
    EXPECT_EQ(debug_text(std::vector<std::vector<int>>{{1}, {}}), "[[1], []]");
    // Elements are written by the rules for their own type, so the whole number 1 keeps its ".0"
    // inside the brackets.
    EXPECT_EQ(debug_text(std::vector<double>{1, 0.5}), "[1.0, 0.5]");
    EXPECT_EQ(debug_text(std::optional<std::string>{}), "none");
    EXPECT_EQ(debug_text(std::optional<std::string>{"v"}), R"(some("v"))");
    EXPECT_EQ(debug_text(std::optional<double>{2}), "some(2.0)");
    EXPECT_EQ(debug_text(std::nullopt), "none");
    EXPECT_EQ(debug_text(std::pair<std::string, int>{"a", 1}), R"(("a", 1))");
    EXPECT_EQ(debug_text(std::map<std::string, int>{{"a", 1}, {"b", 2}}),
              R"([("a", 1), ("b", 2)])");
    EXPECT_EQ(debug_text(Custom{4}), "Custom(4)");
    EXPECT_EQ(debug_text(std::vector<Custom>{{1}, {2}}), "[Custom(1), Custom(2)]");
    EXPECT_EQ(debug_text(Streamed{5}), "Streamed<5>");
    EXPECT_EQ(debug_text(Colour::blue), "200");
    EXPECT_EQ(debug_text(elsewhere::first), "-3");
    EXPECT_EQ(debug_text(nullptr), "nullptr");
    EXPECT_EQ(debug_text(static_cast<const int*>(nullptr)), "nullptr");
    // A null C string has no characters to read, so it must be told apart before it is treated as
    // text; it shows unquoted, unlike a string.
    EXPECT_EQ(debug_text(static_cast<const char*>(nullptr)), "nullptr");
}

TEST(DebugText, PointersShowTheirAddress) {
    const int value = 0;
    const std::string text = debug_text(&value);
    ASSERT_TRUE(text.starts_with("0x")) << text;
    // Compares the parsed number rather than the text, which leaves padding and letter case open.
    // The assertion above makes skipping the two characters of "0x" valid.
    EXPECT_EQ(std::strtoull(text.c_str() + 2, nullptr, 16),
              reinterpret_cast<std::uintptr_t>(&value));
}

// Positional from 1e-5 up to 1e16 with ".0" on whole numbers, else with an
// exponent; a float by the digits of the float.
TEST(DebugText, FloatingPoint) {
    // Holds the finished text, not the value, since the rows mix float, double and long double and
    // each must reach debug_text in its own type.
    struct Case {
        std::string text;
        std::string expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal itself becomes
    // ...992. Doubles are 2 apart there, which makes 9999999999999998 the last one below the
    // switch to an exponent at 1e16. The 1e4000L row needs a long double with a wider range than
    // double.
    const std::vector<Case> cases = {
        {debug_text(0.1 + 0.2), "0.30000000000000004"},
        {debug_text(0.3), "0.3"},
        {debug_text(1.0), "1.0"},
        {debug_text(-2.0), "-2.0"},
        {debug_text(0.0), "0.0"},
        {debug_text(-0.0), "-0.0"},
        {debug_text(123.5), "123.5"},
        {debug_text(1e15), "1000000000000000.0"},
        {debug_text(9007199254740993.0), "9007199254740992.0"},
        {debug_text(9999999999999998.0), "9999999999999998.0"},
        {debug_text(1e16), "1e+16"},
        {debug_text(1.5e17), "1.5e+17"},
        {debug_text(1e300), "1e+300"},
        {debug_text(-1.25e300), "-1.25e+300"},
        {debug_text(std::numeric_limits<double>::max()), "1.7976931348623157e+308"},
        {debug_text(1e-5), "0.00001"},
        {debug_text(1.5e-5), "0.000015"},
        {debug_text(9.5e-6), "9.5e-6"},
        {debug_text(2.5e-7), "2.5e-7"},
        {debug_text(std::numeric_limits<double>::denorm_min()), "5e-324"},
        {debug_text(inf), "inf"},
        {debug_text(-inf), "-inf"},
        {debug_text(nan), "NaN"},
        {debug_text(-nan), "NaN"},
        {debug_text(0.1f), "0.1"},
        {debug_text(static_cast<double>(0.1f)), "0.10000000149011612"},
        {debug_text(16777216.0f), "16777216.0"},
        {debug_text(1e16f), "1e+16"},
        {debug_text(std::numeric_limits<float>::infinity()), "inf"},
        {debug_text(0.1L), "0.1"},
        {debug_text(1e4000L), "1e+4000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.expected);
    }
}

// The fewest significant digits with which printf's rounding reads back as the
// same value: an oracle independent of to_chars.
template <class Float>
int fewest_round_trip_digits(Float value) {
    // Counts significant digits; "%.*e" takes the digits after the point, hence precision - 1. 17
    // are enough for any finite double, and 9 for a float.
    for (int precision = 1; precision <= 17; ++precision) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
        // Parsed directly as Float, to avoid rounding twice by way of double. If few digits round
        // up past the largest finite value, from_chars leaves this zero, which does not match, and
        // the next precision is tried.
        Float back{};
        std::from_chars(buf, buf + std::char_traits<char>::length(buf), back);
        if (back == value)
            return precision;
    }
    return 17;
}

int significant_digits(const std::string& text) {
    std::string digits;
    // The exponent's digits are cut off first; without an 'e', find gives npos and substr takes
    // the whole text. The sign and the point drop out in the filter.
    for (const char ch : text.substr(0, text.find('e'))) {
        if (ch >= '0' && ch <= '9')
            digits += ch;
    }
    // Zeros at either end only place the point: "0.000015" gives "0000015", first 5 and last 6, so
    // 2 digits. Zeros between other digits count.
    const auto first = digits.find_first_not_of('0');
    // Zero has no nonzero digit; 1 agrees with what fewest_round_trip_digits returns for it.
    if (first == std::string::npos)
        return 1;
    return static_cast<int>(digits.find_last_not_of('0') - first + 1);
}

// Bits must be an unsigned integer of Float's size, as bit_cast requires; for float the cast keeps
// the low 32 bits of each random number.
template <class Float, class Bits>
void expect_round_trips(std::uint64_t seed) {
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(seed);
    for (int n = 0; n < 20000; ++n) {
        // Any bit pattern, then the same with its exponent brought near 1, where
        // the positional form applies.
        Float value = std::bit_cast<Float>(static_cast<Bits>(random()));
        if (n % 2 == 1) {
            int exponent = 0;
            // frexp leaves a magnitude in [0.5, 1), and the new exponent is -60 to 59, so values
            // fall between 2^-61 and 2^59, on both sides of 1e-5 and 1e16. The remainder is cast
            // to int before the subtraction, which would wrap if unsigned.
            value = std::ldexp(std::frexp(value, &exponent), static_cast<int>(random() % 120) - 60);
        }
        // Checked after the scaling, since infinities and NaNs pass through frexp and ldexp as
        // they are.
        if (!std::isfinite(value))
            continue;
        const std::string text = debug_text(value);
        Float back{};
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(ec, std::errc{}) << text;
        // from_chars stops quietly at the first character it cannot use, so the end shows that the
        // whole text was read.
        ASSERT_EQ(end, text.data() + text.size()) << text;
        // Compares bits because == would take -0.0 for 0.0 and miss a lost sign.
        ASSERT_EQ(std::bit_cast<Bits>(back), std::bit_cast<Bits>(value)) << text;
        ASSERT_EQ(significant_digits(text), fewest_round_trip_digits(value)) << text;
        const bool positional = text.find('e') == std::string::npos;
        const Float magnitude = std::fabs(value);
        // Zero is positional although it lies below the lower bound. The bounds are rounded to
        // Float, as the tested value is.
        ASSERT_EQ(positional,
                  magnitude == 0 || (magnitude >= Float(1e-5) && magnitude < Float(1e16)))
            << text;
        if (positional) {
            ASSERT_NE(text.find('.'), std::string::npos) << text;
        }
    }
}

TEST(DebugText, FloatsReadBackExactlyWithFewestDigits) {
    expect_round_trips<double, std::uint64_t>(20240611);
    expect_round_trips<float, std::uint32_t>(7);
}

}  // namespace
}  // namespace test_runner
