// The internal setting of a worker: what the supervisor writes, the worker reads.
#include "supervise/worker_setting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_runner {
namespace {

TEST(WorkerSetting, RoundTrips) {
    const WorkerSetting setting{4321, 5, 7, 4, 8};
    EXPECT_EQ(format_worker_setting(setting), "4321:5:7:4:8");
    EXPECT_EQ(parse_worker_setting("4321:5:7:4:8"), setting);
    // Limits that must still parse: zero is valid in the second field, though not in the first,
    // and 2147483647 is the largest 32-bit signed value.
    EXPECT_EQ(parse_worker_setting("1:0:2147483647:3:2"), (WorkerSetting{1, 0, 2147483647, 3, 2}));
}

TEST(WorkerSetting, MalformedIsNone) {
    // Covers too few or too many fields, an empty field at either end, a zero first field, signs,
    // letters, a space before a colon, and 2147483648, one past the accepted maximum.
    const std::vector<std::string> values = {
        "",           "1",           "1:2:3",      "1:2:3:4",    "1:2:3:4:",           ":2:3:4:5",
        "0:2:3:4:5",  "1:2:3:4:5:6", "+1:2:3:4:5", "1:-2:3:4:5", "1:2:3:4:2147483648", "a:b:c:d:e",
        "1 :2:3:4:5",
    };
    for (const std::string& value : values)
        EXPECT_EQ(parse_worker_setting(value), std::nullopt) << value;
}

}  // namespace
}  // namespace test_runner
