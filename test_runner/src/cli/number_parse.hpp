// Decimal parsing of unsigned option values and settings.
#pragma once

#include <cstdint>
#include <string_view>

namespace test_runner {

// The standard reasons a number does not parse; messages quote them verbatim.
inline constexpr std::string_view PARSE_EMPTY_REASON = "cannot parse integer from empty string";
inline constexpr std::string_view PARSE_INVALID_DIGIT_REASON = "invalid digit found in string";
inline constexpr std::string_view PARSE_TOO_LARGE_REASON = "number too large to fit in target type";

// A parsed value, or the reason it did not parse. Shaped like an expected
// value (has_value, operator*, error) so that TR_EXPECT_OK accepts it.
class ParseUintResult {
public:
    static ParseUintResult success(std::uint64_t value) { return ParseUintResult(value, {}); }
    static ParseUintResult failure(std::string_view reason) { return ParseUintResult(0, reason); }

    bool has_value() const { return reason_.empty(); }
    // Only meaningful when has_value().
    std::uint64_t operator*() const { return value_; }
    // One of the three reasons above; empty when has_value().
    std::string_view error() const { return reason_; }

    friend bool operator==(const ParseUintResult&, const ParseUintResult&) = default;

private:
    ParseUintResult(std::uint64_t value, std::string_view reason)
        : value_(value), reason_(reason) {}

    std::uint64_t value_;
    std::string_view reason_;
};

// ASCII digits with an optional leading "+": no spaces, no sign "-", no hex
// prefix, no digit grouping, whatever the locale. Characters are checked left
// to right, so "99999999999999999999x" is too large while "1x" has an invalid
// digit. A lone "+" has an invalid digit, as has any "-".
ParseUintResult parse_u64(std::string_view text);

}  // namespace test_runner
