/*
 * Checks how the number of tests run at a time is chosen. default_worker_count gets its processor
 * set and hardware count as arguments, so a table can cover machines of any shape, while
 * worker_count is tried with an option, with TEST_RUNNER_THREADS and with neither. One test
 * changes the affinity of the thread it runs on and has to put it back.
 */
#include "run/worker_count.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "test_runner/failure.hpp"

namespace test_runner {
namespace {

cpu_set_t cpus(std::initializer_list<std::size_t> numbers) {
    cpu_set_t set;
    // A local cpu_set_t starts with indeterminate bits, so it has to be cleared before single
    // processors are added.
    CPU_ZERO(&set);
    for (const std::size_t n : numbers)
        CPU_SET(n, &set);
    return set;
}

MapEnvironment settings(const std::string& threads) {
    return MapEnvironment(
        std::map<std::string, std::string, std::less<>>{{"TEST_RUNNER_THREADS", threads}});
}

TEST(DefaultWorkerCount, CountsTheProcessorsTheProcessMayRunOn) {
    struct Case {
        const char* label;
        // False passes a null pointer in place of the set, and `affinity` is then not looked at.
        bool affinity_read;
        cpu_set_t affinity;
        unsigned hardware_threads;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"one processor of many (taskset -c 0)", true, cpus({0}), 8, 1},
        {"a processor that is not the first", true, cpus({5}), 8, 1},
        {"a scattered set", true, cpus({0, 3, 7}), 8, 3},
        {"more than the hardware says", true, cpus({0, 1, 2, 3}), 2, 4},
        {"empty set: the hardware's count", true, cpus({}), 6, 6},
        {"set not read: the hardware's count", false, cpus({0}), 6, 6},
        {"nothing known", false, cpus({}), 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(default_worker_count(c.affinity_read ? &c.affinity : nullptr, c.hardware_threads),
                  c.expected)
            << c.label;
    }
}

// The default is the affinity of the calling thread as the system reports it:
// pinned to one processor, the run is serial.
TEST(DefaultWorkerCount, FollowsTheAffinityOfTheProcess) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    std::size_t first = 0;
    // Processor 0 may be outside the allowed set, so the lowest allowed one is searched for.
    while (!CPU_ISSET(first, &saved))
        ++first;
    const cpu_set_t one = cpus({first});
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Kept for later, so that the affinity is restored before the value is checked.
    const std::size_t pinned = worker_count({}, MapEnvironment());
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(pinned, 1U);
    EXPECT_EQ(worker_count({}, MapEnvironment()), static_cast<std::size_t>(CPU_COUNT(&saved)));
}

TEST(WorkerCount, OptionThenSettingThenProcessors) {
    const MapEnvironment three = settings("3");
    // The option wins over the setting: 5, not 3.
    EXPECT_EQ(worker_count({.test_threads = 5}, three), 5U);
    EXPECT_EQ(worker_count({}, three), 3U);
    EXPECT_EQ(worker_count({}, settings("+7")), 7U);
    EXPECT_EQ(worker_count({.test_threads = 1}, MapEnvironment()), 1U);
}

TEST(WorkerCount, MalformedSettingStopsTheRunner) {
    // The last value is 2 to the power of 64, one more than 64 bits can hold.
    for (const std::string value : {"0", "", "two", "-1", "1.5", " 2", "18446744073709551616"}) {
        try {
            (void)worker_count({}, settings(value));
            // Reached only if worker_count returned a number instead of throwing.
            ADD_FAILURE() << "accepted `" << value << "`";
        } catch (const TestFailure& failure) {
            EXPECT_EQ(failure.message(),
                      "TEST_RUNNER_THREADS is `" + value + "`, should be a positive integer.");
        }
    }
}

}  // namespace
}  // namespace test_runner
