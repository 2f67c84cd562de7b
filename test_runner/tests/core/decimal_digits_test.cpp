// Shortest round-trip digits and their two layouts.
#include "core/decimal_digits.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace test_runner {
namespace {

// Checks shortest_digits against the expected sign, digits and exponent, then checks how
// positional_text and scientific_text lay such a triple out. The exponent is that of the first
// digit: "125" with -2 means 1.25e-2, which is 0.0125. The layout test fills its DecimalDigits by
// hand, so its results don't depend on shortest_digits.
struct DigitsCase {
    DecimalDigits number;
    bool negative;
    std::string digits;
    int exponent;
};

TEST(ShortestDigits, DigitsAndTheExponentOfTheFirst) {
    // Trailing zeros move into the exponent, so -1500 gives "15" and 3. Zero keeps one digit, and
    // -0.0 differs from it only in the sign. The last row holds for the 80-bit long double of x86;
    // a wider format has other digits at its maximum.
    const std::vector<DigitsCase> cases = {
        {shortest_digits(0.0), false, "0", 0},
        {shortest_digits(-0.0), true, "0", 0},
        {shortest_digits(1.0), false, "1", 0},
        {shortest_digits(0.0125), false, "125", -2},
        {shortest_digits(-1500.0), true, "15", 3},
        {shortest_digits(0.1 + 0.2), false, "30000000000000004", -1},
        {shortest_digits(1e21), false, "1", 21},
        {shortest_digits(std::numeric_limits<double>::denorm_min()), false, "5", -324},
        // A float has the digits of the float, not of the double it widens to.
        {shortest_digits(0.1f), false, "1", -1},
        {shortest_digits(static_cast<double>(0.1f)), false, "10000000149011612", -1},
        {shortest_digits(0.1L), false, "1", -1},
        {shortest_digits(std::numeric_limits<long double>::max()), false, "1189731495357231765",
         4932},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.number.negative, c.negative) << c.digits;
        EXPECT_EQ(c.number.digits, c.digits);
        EXPECT_EQ(c.number.exponent, c.exponent) << c.digits;
    }
}

TEST(ShortestDigits, Layouts) {
    // The digits as a plain literal: GCC 12 at -O3 misreads a table of strings
    // nested in aggregates as maybe uninitialized.
    struct Case {
        bool negative;
        const char* digits;
        int exponent;
        std::string positional;
        std::string scientific;
    };
    // Zeros fill the gap between the digits and the point: 19 digits with exponent 4932 need 4932
    // + 1 - 19 = 4914 after them, and exponent -324 needs 323 between the point and the 5.
    const std::vector<Case> cases = {
        {false, "0", 0, "0", "0e+0"},
        {true, "0", 0, "-0", "-0e+0"},
        {false, "125", -2, "0.0125", "1.25e-2"},
        {true, "15", 3, "-1500", "-1.5e+3"},
        {false, "125", 1, "12.5", "1.25e+1"},
        {false, "1", 300, "1" + std::string(300, '0'), "1e+300"},
        {false, "5", -324, "0." + std::string(323, '0') + "5", "5e-324"},
        {false, "1189731495357231765", 4932, "1189731495357231765" + std::string(4914, '0'),
         "1.189731495357231765e+4932"},
    };
    for (const auto& c : cases) {
        const DecimalDigits number{c.negative, c.digits, c.exponent};
        EXPECT_EQ(positional_text(number), c.positional) << c.scientific;
        EXPECT_EQ(scientific_text(number), c.scientific) << c.scientific;
    }
}

}  // namespace
}  // namespace test_runner
