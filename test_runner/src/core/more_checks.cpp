// The checks of more_checks.hpp: nearness in units in the last place, C
// strings, predicates, and failures added by the test itself.
#include "test_runner/more_checks.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/check_binding.hpp"
#include "core/check_record.hpp"
#include "core/staged_failure.hpp"
#include "test_runner/context.hpp"

namespace test_runner {

namespace {

// The bits of a float read as sign and magnitude, mapped onto unsigned
// integers that count up through every value from -max to +max: the
// distance between two of them is the number of values between.
template <class Bits>
Bits biased(Bits sign_and_magnitude) {
    constexpr Bits SIGN = Bits{1} << (sizeof(Bits) * 8 - 1);
    // Negative values are negated to count down from the middle, positive ones count up from it.
    // In 32 bits, -0.0 (0x80000000) and +0.0 (0) both map to 0x80000000, so the two zeros are no
    // distance apart.
    if ((sign_and_magnitude & SIGN) != 0)
        return static_cast<Bits>(~sign_and_magnitude + 1);
    return static_cast<Bits>(SIGN | sign_and_magnitude);
}

template <class Bits, class F>
bool within_ulps(F left, F right, Bits ulps) {
    // The bits of a NaN would otherwise give a distance like any other, and a NaN could pass as
    // near to itself or to infinity.
    if (std::isnan(left) || std::isnan(right))
        return false;
    const Bits l = biased(std::bit_cast<Bits>(left));
    const Bits r = biased(std::bit_cast<Bits>(right));
    // Subtracts the smaller from the larger, as the unsigned difference would wrap the other way
    // round. For floats, 1.0 and the fourth value above it pass with a limit of 4; the fifth does
    // not.
    return (l >= r ? l - r : r - l) <= ulps;
}

constexpr unsigned MAX_ULPS = 4;

// Folds ASCII letters only, whatever the locale; other bytes must match exactly even when case is
// ignored.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_text(const char* left, const char* right, bool ignoring_case) {
    // A null pointer equals only another null pointer, never an empty string, and this has to be
    // settled before the loop reads through either one.
    if (left == nullptr || right == nullptr)
        return left == right;
    for (; *left != '\0' && *right != '\0'; ++left, ++right) {
        if (ignoring_case ? lower(*left) != lower(*right) : *left != *right)
            return false;
    }
    // At least one side is at its terminator here, so the texts are equal only if both are: "ab"
    // against "abc" compares the terminator with 'c' and fails.
    return *left == *right;
}

std::string c_string_text(const char* text) {
    // Null shows without quotes, which keeps it apart from a string holding the word null, shown
    // as "null" in quotes.
    return text == nullptr ? std::string("null") : quoted_literal(text);
}

}  // namespace

void add_failure(std::string_view message, std::source_location where) {
    record_failed_check(where, message, detail::context_lines());
}

bool has_failure() {
    return failed_check_count() > 0;
}

namespace detail {

bool within_four_ulps(double left, double right) {
    // std::bit_cast compiles only for types of equal size, so the integer type has to match the
    // width of the floating type: 64 bits here, 32 for float.
    return within_ulps<std::uint64_t>(left, right, MAX_ULPS);
}

bool within_four_ulps(float left, float right) {
    return within_ulps<std::uint32_t>(left, right, MAX_ULPS);
}

void stage_ulps(Severity severity, std::string left, std::string right, std::string_view message,
                std::source_location where) {
    StagedFailure failure = staged(severity, "left == right within 4 ULPs", message, where);
    failure.values = {{"left", std::move(left)}, {"right", std::move(right)}};
    stage(std::move(failure));
}

bool c_strings_hold(TextComparison comparison, const char* left, const char* right) {
    switch (comparison) {
        case TextComparison::eq:
            return same_text(left, right, false);
        case TextComparison::ne:
            // As the plain negation of equality, this holds for a null pointer against any string
            // and fails for two nulls.
            return !same_text(left, right, false);
        case TextComparison::case_eq:
            return same_text(left, right, true);
        case TextComparison::case_ne:
            return !same_text(left, right, true);
    }
    return false;
}

void stage_c_strings(Severity severity, TextComparison comparison, const char* left,
                     const char* right, std::string_view message, std::source_location where) {
    // The wording must stay in step with the cases of c_strings_hold, since the reader sees this
    // claim as the condition that failed.
    std::string claim;
    switch (comparison) {
        case TextComparison::eq:
            claim = "left == right";
            break;
        case TextComparison::ne:
            claim = "left != right";
            break;
        case TextComparison::case_eq:
            claim = "left == right, ignoring case";
            break;
        case TextComparison::case_ne:
            claim = "left != right, ignoring case";
            break;
    }
    StagedFailure failure = staged(severity, std::move(claim), message, where);
    failure.values = {{"left", c_string_text(left)}, {"right", c_string_text(right)}};
    stage(std::move(failure));
}

void stage_predicate(Severity severity, std::string_view call, std::string_view message,
                     const std::string_view* expressions, const std::string* values,
                     std::size_t count, std::source_location where) {
    StagedFailure failure = staged(severity, std::string(call), message, where);
    // The two arrays run in parallel: both must hold at least count elements, with each value at
    // the index of its expression.
    for (std::size_t i = 0; i < count; ++i)
        failure.values.push_back({std::string(expressions[i]), values[i]});
    stage(std::move(failure));
}

}  // namespace detail

}  // namespace test_runner
