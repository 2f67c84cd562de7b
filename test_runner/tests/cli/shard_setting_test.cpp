// The shard settings: both, neither, one of them, malformed values.
#include "cli/shard_setting.hpp"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "setting_error_print.hpp"

namespace test_runner {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not see into the unnamed
// namespace below, so this overload has to stay directly in test_runner.
void PrintTo(const Shard& shard, std::ostream* os) {
    *os << "Shard{" << shard.index << " of " << shard.total << "}";
}

namespace {

using Outcome = std::variant<std::optional<Shard>, SettingError>;

// The value is quoted exactly as it was set, blanks included: index_error("1 ") ends in (was `1
// `), so a stray space shows up in the message.
std::string index_error(const std::string& value) {
    return "TEST_SHARD_INDEX must be a number below TEST_TOTAL_SHARDS (was `" + value + "`)";
}

std::string total_error(const std::string& value) {
    return "TEST_TOTAL_SHARDS must be a number > 0 (was `" + value + "`)";
}

TEST(ShardSetting, ReadsBothOrNeither) {
    struct Case {
        std::map<std::string, std::string> env;
        Outcome expected;
    };
    // An empty map stands for neither setting. A leading plus is accepted on both sides, so "+3"
    // and "+2" give index 2 of 3. The longest numbers are the 64-bit edge: a total of 2^64 - 1 and
    // the highest index below it.
    const std::vector<Case> cases = {
        {{}, std::optional<Shard>()},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "0"}}, Shard{0, 2}},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "1"}}, Shard{1, 2}},
        {{{"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "0"}}, Shard{0, 1}},
        {{{"TEST_TOTAL_SHARDS", "+3"}, {"TEST_SHARD_INDEX", "+2"}}, Shard{2, 3}},
        {{{"TEST_TOTAL_SHARDS", "18446744073709551615"},
          {"TEST_SHARD_INDEX", "18446744073709551614"}},
         Shard{18446744073709551614u, 18446744073709551615u}},
        // Other settings of a test driver do not turn sharding on.
        {{{"TEST_SHARD_STATUS_FILE", "/tmp/status"}}, std::optional<Shard>()},
    };
    for (const auto& c : cases) {
        // The inner braces build the constructor's map from an iterator range, because the case's
        // own map has a plain string comparator.
        const MapEnvironment env({c.env.begin(), c.env.end()});
        // EXPECT lets the loop go on after a mismatch, so the streamed settings are what tells one
        // row from another.
        EXPECT_EQ(read_shard_setting(env), c.expected) << testing::PrintToString(c.env);
    }
}

TEST(ShardSetting, RejectsWithTheSettingAndItsValue) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string message;
    };
    // Index 2 of total 2 is the nearest miss, since indexes run from 0 to 1. The total
    // 18446744073709551616 is 2^64, one more than 64 bits hold, and gets the same message as a
    // word would. The row with "two" and "x" has two bad values and expects only the total to be
    // named.
    const std::vector<Case> cases = {
        // A lone setting names the missing one.
        {{{"TEST_SHARD_INDEX", "0"}}, "TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not"},
        {{{"TEST_TOTAL_SHARDS", "2"}}, "TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not"},
        // A value that is not valid UTF-8 counts as not set, like any setting's.
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "\xff"}},
         "TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not"},
        // The total first: an index can only be checked against a good total.
        {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}}, total_error("0")},
        {{{"TEST_TOTAL_SHARDS", "two"}, {"TEST_SHARD_INDEX", "x"}}, total_error("two")},
        {{{"TEST_TOTAL_SHARDS", ""}, {"TEST_SHARD_INDEX", "0"}}, total_error("")},
        {{{"TEST_TOTAL_SHARDS", " 2"}, {"TEST_SHARD_INDEX", "0"}}, total_error(" 2")},
        {{{"TEST_TOTAL_SHARDS", "-2"}, {"TEST_SHARD_INDEX", "0"}}, total_error("-2")},
        {{{"TEST_TOTAL_SHARDS", "18446744073709551616"}, {"TEST_SHARD_INDEX", "0"}},
         total_error("18446744073709551616")},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "2"}}, index_error("2")},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "5"}}, index_error("5")},
        {{{"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "1"}}, index_error("1")},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", ""}}, index_error("")},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "-1"}}, index_error("-1")},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "0x1"}}, index_error("0x1")},
        {{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "1 "}}, index_error("1 ")},
    };
    for (const auto& c : cases) {
        const MapEnvironment env({c.env.begin(), c.env.end()});
        // The expected side is wrapped in Outcome because variants compare only with a variant of
        // the same type.
        EXPECT_EQ(read_shard_setting(env), Outcome(SettingError{c.message}))
            << testing::PrintToString(c.env);
    }
}

}  // namespace
}  // namespace test_runner
