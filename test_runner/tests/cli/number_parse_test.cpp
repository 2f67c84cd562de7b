// Decimal parsing of option values and settings.
#include "cli/number_parse.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_runner {
namespace {

// One leading plus sign is allowed, and leading zeros are skipped in effect: the limit applies to
// the value, not to the number of digits, so the 47-digit case still yields UINT64_MAX.
TEST(ParseU64, AcceptsDecimalDigitsWithOptionalPlus) {
    struct Case {
        std::string text;
        std::uint64_t value;
    };
    const std::vector<Case> cases = {
        {"0", 0},
        {"7", 7},
        {"+7", 7},
        {"+0", 0},
        {"007", 7},
        {"1000000", 1000000},
        {"18446744073709551615", UINT64_MAX},
        {"+18446744073709551615", UINT64_MAX},
        {"00000000000000000000000000018446744073709551615", UINT64_MAX},
        {"18446744073709551610", UINT64_MAX - 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_u64(c.text), ParseUintResult::success(c.value)) << c.text;
    }
}

// The reason texts are compared word for word. A lone sign counts as an invalid digit, not as
// empty input, and a minus sign is refused even before zero.
TEST(ParseU64, RejectsWithTheStandardReasons) {
    const std::string empty = "cannot parse integer from empty string";
    const std::string digit = "invalid digit found in string";
    const std::string large = "number too large to fit in target type";
    struct Case {
        std::string text;
        std::string reason;
    };
    // The case with an embedded NUL passes its length explicitly, since a plain literal would stop
    // at the NUL and become a valid "1". The smallest value that is too large is
    // 18446744073709551616, one above UINT64_MAX.
    const std::vector<Case> cases = {
        {"", empty},
        {"+", digit},
        {"-", digit},
        {"-0", digit},
        {"-1", digit},
        {"++1", digit},
        {"+-1", digit},
        {" 1", digit},
        {"1 ", digit},
        {"1_000", digit},
        {"1,000", digit},
        {"0x10", digit},
        {"1e3", digit},
        {"1.0", digit},
        {"abc", digit},
        {"\xd9\xa3", digit},      // ARABIC-INDIC DIGIT THREE
        {"\xef\xbc\x91", digit},  // FULLWIDTH DIGIT ONE
        {std::string("1\0", 2), digit},
        {"18446744073709551616", large},
        {"+18446744073709551616", large},
        {"99999999999999999999", large},
        {"184467440737095516150", large},
        // Checked left to right: the overflow comes before the bad character.
        {"99999999999999999999x", large},
        {"1x99999999999999999999", digit},
    };
    // PrintToString keeps the NUL and non-ASCII inputs readable in failure messages.
    for (const auto& c : cases) {
        const ParseUintResult parsed = parse_u64(c.text);
        EXPECT_FALSE(parsed.has_value()) << testing::PrintToString(c.text);
        EXPECT_EQ(parsed.error(), c.reason) << testing::PrintToString(c.text);
    }
}

}  // namespace
}  // namespace test_runner
