/*
 * Runs test_stack_size against a table of TEST_RUNNER_MIN_STACK values: a decimal number that fits
 * std::size_t is taken as it is, while other text, or no setting, gives 2097152 bytes.
 */
#include "run/test_thread.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/environment.hpp"

namespace test_runner {
namespace {

TEST(TestStackSize, TheSettingInBytesElseTwoMebibytes) {
    struct Case {
        std::optional<std::string> setting;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 2097152},
        {"8388608", 8388608},
        {"+65536", 65536},
        {"1", 1},  // raised to the system's least when the thread is made
        {"18446744073709551615", 18446744073709551615U},
        // Not a number: the default.
        {"", 2097152},
        {"8 MiB", 2097152},
        {"-1", 2097152},
        {"18446744073709551616", 2097152},
    };
    for (const auto& c : cases) {
        MapEnvironment env;
        // For nullopt the variable stays unset, so the first row covers an absent setting and the
        // row with "" one that is set but empty.
        if (c.setting)
            env.set("TEST_RUNNER_MIN_STACK", *c.setting);
        EXPECT_EQ(test_stack_size(env), c.expected) << c.setting.value_or("(not set)");
    }
}

}  // namespace
}  // namespace test_runner
