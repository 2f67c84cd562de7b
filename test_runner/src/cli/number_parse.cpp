// Decimal parsing of unsigned option values and settings.
#include "cli/number_parse.hpp"

#include <limits>

namespace test_runner {

// Reads decimal digits after at most one leading "+" and reports failure for empty text, a lone
// "+", any other character or a value beyond 64 bits.
ParseUintResult parse_u64(std::string_view text) {
    if (text.empty())
        return ParseUintResult::failure(PARSE_EMPTY_REASON);
    if (text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return ParseUintResult::failure(PARSE_INVALID_DIGIT_REASON);

    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return ParseUintResult::failure(PARSE_INVALID_DIGIT_REASON);
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned overflow would wrap unnoticed: after
        // 1844674407370955161 the digit 5 fits exactly, 6 does not.
        if (value > (MAX - digit) / 10)
            return ParseUintResult::failure(PARSE_TOO_LARGE_REASON);
        value = value * 10 + digit;
    }
    return ParseUintResult::success(value);
}

}  // namespace test_runner
