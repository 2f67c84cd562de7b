// gMock inside the runner's tests, with the library test_runner::gmock:
//
//   target_link_libraries(shop_tests PRIVATE test_runner::main test_runner::gmock)
//
// - TR_CHECK_THAT(value, matcher) and TR_ASSERT_THAT(value, matcher): the value
//   matches a gMock matcher (an optional message as the last argument, and a
//   message streamed after the check, as every check takes). A failure reads
//       assertion `basket matches ElementsAre("pens", "paper")` failed
//          value: ["pens"]
//       expected: has 2 elements where ...
//        because: which has 1 element
//   the value in its debug text (GoogleTest's printer for a type without
//   one), the matcher's description, and its explanation when it gives one.
// - Failures that GoogleTest reports, gMock's (an unexpected call, an
//   expectation left unsatisfied when its mock is destroyed) and those of
//   GoogleTest's own assertions (EXPECT_EQ, ASSERT_TRUE...), count for the
//   test whose thread raises them, as a failed non-fatal check of the runner:
//       check failed at {file}:{line}:
//       {GoogleTest's text}
//   A fatal GoogleTest assertion returns from the function it is in, as in
//   GoogleTest, and the test fails; GTEST_SKIP() skips the test
//   (test_runner::skip). Failures on a thread of no test are handled as the
//   runner's own checks are there.
//
// The library does this by itself once linked, whether or not this header is
// included: before the first test of a run it initialises gMock and puts the
// runner in place of GoogleTest's printer of results. Without the library, the
// runner never hears of GoogleTest's failures: a test whose gMock expectation
// fails passes.
#pragma once

#include <gmock/gmock.h>

#include <source_location>
#include <sstream>
#include <string>
#include <string_view>

#include "test_runner/debug_format.hpp"
#include "test_runner/failure_message.hpp"

namespace test_runner::detail {

// Stages the failure of TR_CHECK_THAT or TR_ASSERT_THAT: the claim
// "{value} matches {matcher}", then the three labelled lines.
void stage_match(Severity severity, std::string_view value_expression,
                 std::string_view matcher_expression, std::string_view value,
                 std::string_view description, std::string_view explanation,
                 std::string_view message, std::source_location where);

template <class T>
std::string matched_value_text(const T& value) {
    if constexpr (debug_formattable<T>)
        return debug_text(value);
    else
        return ::testing::PrintToString(value);
}

template <Severity S, class V, class M>
bool matches(std::source_location where, std::string_view value_expression,
             std::string_view matcher_expression, const V& value, const M& matcher,
             std::string_view message = {}) {
    const ::testing::Matcher<const V&> compiled = ::testing::SafeMatcherCast<const V&>(matcher);
    if (compiled.Matches(value))
        return true;
    ::testing::StringMatchResultListener explanation;
    (void)compiled.MatchAndExplain(value, &explanation);
    std::ostringstream description;
    compiled.DescribeTo(&description);
    stage_match(S, value_expression, matcher_expression, matched_value_text(value),
                description.str(), explanation.str(), message, where);
    return false;
}

}  // namespace test_runner::detail

// The texts are made by the check's own macro; the matcher is split from the
// message by the preprocessor, so a matcher written with commas outside
// parentheses needs parentheses around it.
#define TR_DETAIL_THAT(severity, value_text, matcher_text, value, matcher, ...) \
    ::test_runner::detail::matches<severity>(                                   \
        std::source_location::current(), value_text, matcher_text, value,       \
        matcher __VA_OPT__(, ) __VA_ARGS__) TR_DETAIL_RAISE_UNLESS_HELD

#define TR_ASSERT_THAT(value, matcher, ...)                                                  \
    TR_DETAIL_THAT(::test_runner::detail::Severity::fatal, #value, #matcher, value, matcher, \
                   __VA_ARGS__)
#define TR_CHECK_THAT(value, matcher, ...)                                                      \
    TR_DETAIL_THAT(::test_runner::detail::Severity::nonfatal, #value, #matcher, value, matcher, \
                   __VA_ARGS__)
