// The time thresholds of --report-time and --ensure-time, from the environment.
#include "cli/time_threshold_setting.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/environment.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;

// The message the runner's main thread would stop with, or "<no failure>".
std::string failure_of(const std::function<void()>& action) {
    // Only TestFailure is turned into text. An exception of another type leaves this function and
    // is reported by GoogleTest as a failure of the test.
    try {
        action();
    } catch (const TestFailure& failure) {
        return failure.message();
    }
    // Reached only when the action returns normally. The marker differs from the messages expected
    // below, so a missing failure cannot pass for one of them.
    return "<no failure>";
}

TEST(ParseTimeThreshold, ReadsWarnAndCriticalMilliseconds) {
    struct Case {
        std::string value;
        TimeThreshold expected;
    };
    // Equal thresholds are allowed, zero included. The limit follows from counting nanoseconds in
    // 64 signed bits: 9223372036854 ms is 9223372036854000000 ns, just under 9223372036854775807,
    // and one more millisecond goes past it.
    const std::vector<Case> cases = {
        {"10,20", {milliseconds(10), milliseconds(20)}},
        {"+10,+20", {milliseconds(10), milliseconds(20)}},
        {"0,0", {milliseconds(0), milliseconds(0)}},
        {"5,5", {milliseconds(5), milliseconds(5)}},
        {"500,2000", {milliseconds(500), milliseconds(2000)}},
        // The largest whole number of milliseconds a Duration holds.
        {"9223372036854,9223372036854", {milliseconds(9223372036854), milliseconds(9223372036854)}},
        // Beyond it the thresholds saturate instead of wrapping around.
        {"1,9223372036855", {milliseconds(1), Duration::max()}},
        {"18446744073709551615,18446744073709551615", {Duration::max(), Duration::max()}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_time_threshold("TEST_RUNNER_TIME_UNIT", c.value), c.expected) << c.value;
    }
}

TEST(ParseTimeThreshold, StopsTheRunnerOnAMalformedValue) {
    // The text ends in a blank, so an empty value gives a message that ends right after "got ".
    const std::string shape =
        "Duration variable TEST_RUNNER_TIME_DOC expected to have 2 numbers "
        "separated by comma, but got ";
    const std::string part =
        "Duration value in variable TEST_RUNNER_TIME_DOC is expected to be a number, but got ";
    const std::string order =
        "Test execution warn time should be less or equal to the critical time";
    struct Case {
        std::string value;
        std::string message;
    };
    // Splitting comes first: ",," has three parts and fails on its shape, while "," has two empty
    // parts and fails on the first number. Numbers are then read from left to right, so "a,b"
    // names a. The order is checked last, on the numbers as written: in the last row both
    // thresholds would saturate to the same maximum, yet the warn value is still found to be
    // larger.
    const std::vector<Case> cases = {
        {"", shape},
        {"100", shape + "100"},
        {"1;2", shape + "1;2"},
        {"1,2,3", shape + "1,2,3"},
        {",,", shape + ",,"},
        {",", part},
        {",1", part},
        {"1,", part},
        {" 1,2", part + " 1"},
        {"1, 2", part + " 2"},
        {"a,2", part + "a"},
        {"1,b", part + "b"},
        {"a,b", part + "a"},
        {"-1,2", part + "-1"},
        {"1.5,2", part + "1.5"},
        {"18446744073709551616,1", part + "18446744073709551616"},
        {"2,1", order},
        {"18446744073709551615,9223372036855", order},
    };
    for (const auto& c : cases) {
        // The parsed value is dropped; what counts is the failure that the call throws.
        EXPECT_EQ(failure_of([&] { parse_time_threshold("TEST_RUNNER_TIME_DOC", c.value); }),
                  c.message)
            << c.value;
    }
}

TEST(ReadTimeOptions, UnsetSettingsKeepTheDefaults) {
    const MapEnvironment env;
    const TestTimeOptions defaults{};
    EXPECT_EQ(read_time_options(env, false), defaults);

    // The flag passed to read_time_options should change error_on_excess and nothing else, so the
    // expected value is the defaults with that one field set.
    TestTimeOptions ensured{};
    ensured.error_on_excess = true;
    EXPECT_EQ(read_time_options(env, true), ensured);
    // The comparisons above hold for whatever the defaults are; these three lines pin the actual
    // numbers.
    EXPECT_EQ(ensured.unit, (TimeThreshold{milliseconds(50), milliseconds(100)}));
    EXPECT_EQ(ensured.integration, (TimeThreshold{milliseconds(500), milliseconds(1000)}));
    EXPECT_EQ(ensured.documentation, (TimeThreshold{milliseconds(500), milliseconds(1000)}));
}

TEST(ReadTimeOptions, EachSettingSetsItsKind) {
    MapEnvironment env;
    // Six different numbers are used so that a swapped kind, or warn swapped with critical, cannot
    // go unnoticed.
    env.set("TEST_RUNNER_TIME_UNIT", "1,2");
    env.set("TEST_RUNNER_TIME_INTEGRATION", "3,4");
    env.set("TEST_RUNNER_TIME_DOC", "5,6");
    TestTimeOptions expected{};
    expected.unit = {milliseconds(1), milliseconds(2)};
    expected.integration = {milliseconds(3), milliseconds(4)};
    expected.documentation = {milliseconds(5), milliseconds(6)};
    EXPECT_EQ(read_time_options(env, false), expected);

    // One setting alone must leave the unit and documentation thresholds at their defaults, also
    // when the flag is on.
    MapEnvironment only_integration;
    only_integration.set("TEST_RUNNER_TIME_INTEGRATION", "7,8");
    TestTimeOptions partial{};
    partial.error_on_excess = true;
    partial.integration = {milliseconds(7), milliseconds(8)};
    EXPECT_EQ(read_time_options(only_integration, true), partial);
}

TEST(ReadTimeOptions, NonUtf8ValueCountsAsUnset) {
    MapEnvironment env;
    // The byte 0xff never occurs in UTF-8. If the value were parsed, its first part would be no
    // number and the call would throw; the expected result is the plain defaults.
    env.set("TEST_RUNNER_TIME_UNIT", "\xff,1");
    EXPECT_EQ(read_time_options(env, false), TestTimeOptions{});
}

TEST(ReadTimeOptions, ReadsUnitThenIntegrationThenDocumentation) {
    MapEnvironment env;
    // All three settings start out bad and are then repaired in reading order, so each call shows
    // which one is reached next. The faults differ in kind because the order message names no
    // variable.
    env.set("TEST_RUNNER_TIME_DOC", "x");
    env.set("TEST_RUNNER_TIME_INTEGRATION", "2,1");
    env.set("TEST_RUNNER_TIME_UNIT", "1,x");
    EXPECT_EQ(failure_of([&] { read_time_options(env, false); }),
              "Duration value in variable TEST_RUNNER_TIME_UNIT is expected to be a number, but "
              "got x");
    env.set("TEST_RUNNER_TIME_UNIT", "1,2");
    EXPECT_EQ(failure_of([&] { read_time_options(env, false); }),
              "Test execution warn time should be less or equal to the critical time");
    env.set("TEST_RUNNER_TIME_INTEGRATION", "1,2");
    EXPECT_EQ(failure_of([&] { read_time_options(env, false); }),
              "Duration variable TEST_RUNNER_TIME_DOC expected to have 2 numbers separated by "
              "comma, but got x");
}

}  // namespace
}  // namespace test_runner
