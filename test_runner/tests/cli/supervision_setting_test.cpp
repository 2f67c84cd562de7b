// The supervision settings: on, off, a time limit, malformed values.
#include "cli/supervision_setting.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "setting_error_print.hpp"

namespace test_runner {

// Prints the duration beside its text because the two may differ: "0.0000000001" is held as 1 ns
// but keeps its own text.
void PrintTo(const Supervision& supervision, std::ostream* os) {
    *os << "Supervision{" << (supervision.on ? "on" : "off");
    if (supervision.time_limit) {
        *os << ", " << supervision.time_limit->duration.count() << " ns shown as "
            << supervision.time_limit->text;
    }
    *os << "}";
}

namespace {

using Outcome = std::variant<Supervision, SettingError>;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// The first member is fixed to true, as a time limit implies supervision. Duration and text are
// passed separately so that a row can check both the parsed value and the trimmed form, such as
// 250 ms with "0.25" for "0.250".
Supervision limited(nanoseconds duration, std::string text) {
    return {true, TimeLimit{duration, std::move(text)}};
}

TEST(SupervisionSetting, ReadsSuperviseAndTimeout) {
    struct Case {
        std::map<std::string, std::string> env;
        Outcome expected;
    };
    // Rounding up keeps a tiny positive limit from turning into zero. For "1.0000000001" the
    // fraction is a tenth of a nanosecond, so the result is 1,000,000,001 ns. The cap of 10^9
    // seconds is 10^18 ns, which still fits a signed 64-bit count with its maximum of about 9.2 *
    // 10^18.
    const std::vector<Case> cases = {
        {{}, Supervision{}},
        {{{"TEST_RUNNER_SUPERVISE", "0"}}, Supervision{}},
        {{{"TEST_RUNNER_SUPERVISE", "1"}}, Supervision{true, std::nullopt}},
        // A time limit needs a supervisor: it turns supervision on, even
        // against an explicit "0".
        {{{"TEST_RUNNER_TIMEOUT", "10"}}, limited(seconds(10), "10")},
        {{{"TEST_RUNNER_SUPERVISE", "0"}, {"TEST_RUNNER_TIMEOUT", "2"}}, limited(seconds(2), "2")},
        {{{"TEST_RUNNER_SUPERVISE", "1"}, {"TEST_RUNNER_TIMEOUT", "0.5"}},
         limited(milliseconds(500), "0.5")},
        // Shown without the zeros that say nothing.
        {{{"TEST_RUNNER_TIMEOUT", "010"}}, limited(seconds(10), "10")},
        {{{"TEST_RUNNER_TIMEOUT", "0.250"}}, limited(milliseconds(250), "0.25")},
        {{{"TEST_RUNNER_TIMEOUT", "3.000"}}, limited(seconds(3), "3")},
        {{{"TEST_RUNNER_TIMEOUT", "00.01"}}, limited(milliseconds(10), "0.01")},
        // Nanoseconds are the finest step; a finer fraction rounds up to one.
        {{{"TEST_RUNNER_TIMEOUT", "0.000000001"}}, limited(nanoseconds(1), "0.000000001")},
        {{{"TEST_RUNNER_TIMEOUT", "0.0000000001"}}, limited(nanoseconds(1), "0.0000000001")},
        {{{"TEST_RUNNER_TIMEOUT", "1.0000000001"}},
         limited(seconds(1) + nanoseconds(1), "1.0000000001")},
        // Beyond 10^9 seconds the limit is held there; the text stays.
        {{{"TEST_RUNNER_TIMEOUT", "99999999999999999999999"}},
         limited(seconds(1'000'000'000), "99999999999999999999999")},
        // Other settings of a test driver turn nothing on.
        {{{"TEST_TIMEOUT", "300"}}, Supervision{}},
    };
    for (const auto& c : cases) {
        const MapEnvironment env({c.env.begin(), c.env.end()});
        // Compares the whole variant, so an unexpected SettingError fails the row just as a wrong
        // duration does.
        EXPECT_EQ(read_supervision(env), c.expected) << testing::PrintToString(c.env);
    }
}

TEST(SupervisionSetting, RejectsWithTheSettingAndItsValue) {
    // Returns an Outcome instead of a bare SettingError, so the table can hold the value in the
    // form that read_supervision is compared with.
    const auto supervise_error = [](const std::string& value) {
        return Outcome(SettingError{"TEST_RUNNER_SUPERVISE must be 0 or 1 (was `" + value + "`)"});
    };
    // One message covers both faults, text that is no number and a number that is zero, since its
    // wording asks for a number > 0.
    const auto timeout_error = [](const std::string& value) {
        return Outcome(SettingError{"TEST_RUNNER_TIMEOUT must be a number of seconds > 0 (was `" +
                                    value + "`)"});
    };
    struct Case {
        std::map<std::string, std::string> env;
        Outcome expected;
    };
    // The switch is matched as exact text: "01" is refused here although the time limit accepts
    // "010". A time limit needs digits on both sides of a point, so ".5" and "5." fail, and it
    // takes no sign, exponent, unit or blank. "0.000" is refused because all its digits are zero,
    // while the much smaller looking "0.0000000001" in the test above is accepted.
    const std::vector<Case> cases = {
        {{{"TEST_RUNNER_SUPERVISE", ""}}, supervise_error("")},
        {{{"TEST_RUNNER_SUPERVISE", "yes"}}, supervise_error("yes")},
        {{{"TEST_RUNNER_SUPERVISE", "01"}}, supervise_error("01")},
        {{{"TEST_RUNNER_SUPERVISE", " 1"}}, supervise_error(" 1")},
        {{{"TEST_RUNNER_SUPERVISE", "true"}}, supervise_error("true")},
        // The switch first: a bad one is named even beside a bad time limit.
        {{{"TEST_RUNNER_SUPERVISE", "2"}, {"TEST_RUNNER_TIMEOUT", "x"}}, supervise_error("2")},
        {{{"TEST_RUNNER_TIMEOUT", ""}}, timeout_error("")},
        {{{"TEST_RUNNER_TIMEOUT", "0"}}, timeout_error("0")},
        {{{"TEST_RUNNER_TIMEOUT", "0.000"}}, timeout_error("0.000")},
        {{{"TEST_RUNNER_TIMEOUT", "-1"}}, timeout_error("-1")},
        {{{"TEST_RUNNER_TIMEOUT", "+1"}}, timeout_error("+1")},
        {{{"TEST_RUNNER_TIMEOUT", ".5"}}, timeout_error(".5")},
        {{{"TEST_RUNNER_TIMEOUT", "5."}}, timeout_error("5.")},
        {{{"TEST_RUNNER_TIMEOUT", "1.2.3"}}, timeout_error("1.2.3")},
        {{{"TEST_RUNNER_TIMEOUT", "1e3"}}, timeout_error("1e3")},
        {{{"TEST_RUNNER_TIMEOUT", "10s"}}, timeout_error("10s")},
        {{{"TEST_RUNNER_TIMEOUT", " 10"}}, timeout_error(" 10")},
        {{{"TEST_RUNNER_TIMEOUT", "1,5"}}, timeout_error("1,5")},
        {{{"TEST_RUNNER_SUPERVISE", "1"}, {"TEST_RUNNER_TIMEOUT", "inf"}}, timeout_error("inf")},
    };
    for (const auto& c : cases) {
        // Each row gets an environment of its own, so no setting carries over from the row before.
        const MapEnvironment env({c.env.begin(), c.env.end()});
        EXPECT_EQ(read_supervision(env), c.expected) << testing::PrintToString(c.env);
    }
}

}  // namespace
}  // namespace test_runner
