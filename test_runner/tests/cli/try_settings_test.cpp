// The retry and repeat settings: counts, until-fail, malformed values.
#include "cli/try_settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "setting_error_print.hpp"

namespace test_runner {

// Writes the until-fail mark only when it is set, so tries(0, 1) and tries(0, 1, true) read
// differently in a failed comparison.
void PrintTo(const TrySettings& settings, std::ostream* os) {
    *os << "TrySettings{retries " << settings.retries << ", repeat " << settings.repeat.count
        << (settings.repeat.until_fail ? " until-fail" : "") << "}";
}

namespace {

using Outcome = std::variant<TrySettings, SettingError>;

// The defaults stand for an unset repeat, which is one run without until-fail, so tries(2) changes
// the retries only.
TrySettings tries(std::uint32_t retries, std::uint32_t count = 1, bool until_fail = false) {
    return {retries, Repeat{count, until_fail}};
}

SettingError retries_error(const std::string& value) {
    return {"TEST_RUNNER_RETRIES must be a count (was `" + value + "`)"};
}

SettingError repeat_error(const std::string& value) {
    return {"TEST_RUNNER_REPEAT must be a count or until-fail:{count} (was `" + value + "`)"};
}

TEST(TrySettings, ReadsRetriesAndRepeat) {
    struct Case {
        // The transparent comparator lets the map be handed to MapEnvironment as it is, without
        // copying it through iterators first.
        std::map<std::string, std::string, std::less<>> env;
        Outcome expected;
    };
    // Counts are 32 bits wide: 4294967295 is the largest, and 4294967296 is refused instead of
    // wrapping to 0. Leading zeros are accepted, signs and blanks are not. A repeat of "0" is read
    // as one run, whereas "until-fail:0" is an error. The until-fail prefix is matched with its
    // case, so "UNTIL-FAIL:3" fails.
    const std::vector<Case> cases = {
        {{}, tries(0)},
        {{{"TEST_RUNNER_RETRIES", "0"}}, tries(0)},
        {{{"TEST_RUNNER_RETRIES", "2"}}, tries(2)},
        {{{"TEST_RUNNER_RETRIES", "007"}}, tries(7)},
        {{{"TEST_RUNNER_RETRIES", "4294967295"}}, tries(4294967295U)},
        {{{"TEST_RUNNER_REPEAT", "0"}}, tries(0, 1)},
        {{{"TEST_RUNNER_REPEAT", "1"}}, tries(0, 1)},
        {{{"TEST_RUNNER_REPEAT", "200"}}, tries(0, 200)},
        {{{"TEST_RUNNER_REPEAT", "until-fail:1"}}, tries(0, 1, true)},
        {{{"TEST_RUNNER_REPEAT", "until-fail:50"}}, tries(0, 50, true)},
        {{{"TEST_RUNNER_RETRIES", "3"}, {"TEST_RUNNER_REPEAT", "5"}}, tries(3, 5)},
        // Malformed counts.
        {{{"TEST_RUNNER_RETRIES", ""}}, retries_error("")},
        {{{"TEST_RUNNER_RETRIES", "-1"}}, retries_error("-1")},
        {{{"TEST_RUNNER_RETRIES", "+1"}}, retries_error("+1")},
        {{{"TEST_RUNNER_RETRIES", " 1"}}, retries_error(" 1")},
        {{{"TEST_RUNNER_RETRIES", "1.5"}}, retries_error("1.5")},
        {{{"TEST_RUNNER_RETRIES", "two"}}, retries_error("two")},
        {{{"TEST_RUNNER_RETRIES", "4294967296"}}, retries_error("4294967296")},
        {{{"TEST_RUNNER_REPEAT", ""}}, repeat_error("")},
        {{{"TEST_RUNNER_REPEAT", "x"}}, repeat_error("x")},
        {{{"TEST_RUNNER_REPEAT", "until-fail"}}, repeat_error("until-fail")},
        {{{"TEST_RUNNER_REPEAT", "until-fail:"}}, repeat_error("until-fail:")},
        {{{"TEST_RUNNER_REPEAT", "until-fail:0"}}, repeat_error("until-fail:0")},
        {{{"TEST_RUNNER_REPEAT", "until-pass:3"}}, repeat_error("until-pass:3")},
        {{{"TEST_RUNNER_REPEAT", "UNTIL-FAIL:3"}}, repeat_error("UNTIL-FAIL:3")},
        {{{"TEST_RUNNER_REPEAT", "3 "}}, repeat_error("3 ")},
        // The retries are checked first.
        {{{"TEST_RUNNER_RETRIES", "x"}, {"TEST_RUNNER_REPEAT", "y"}}, retries_error("x")},
    };
    for (const Case& c : cases) {
        const MapEnvironment env(c.env);
        // Names the row by the value of its first key only. Keys are sorted, so a row with both
        // settings shows the repeat value. The check for an empty map must come before begin() is
        // dereferenced.
        EXPECT_EQ(read_try_settings(env), c.expected) << testing::PrintToString(
            c.env.begin() == c.env.end() ? std::string("(unset)") : c.env.begin()->second);
    }
}

TEST(TrySettings, RepeatsLeaveNoRoomForRetries) {
    // The repeat count decides, not the until-fail mark: with a count of 1 the 3 retries stay,
    // even for until-fail, and with a count of 2 they drop to 0.
    EXPECT_EQ(tries(3).effective_retries(), 3U);
    EXPECT_EQ(tries(3, 1, true).effective_retries(), 3U);
    EXPECT_EQ(tries(3, 2).effective_retries(), 0U);
}

}  // namespace
}  // namespace test_runner
