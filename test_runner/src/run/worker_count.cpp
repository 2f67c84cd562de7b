// How many tests may run at once.
#include "run/worker_count.hpp"

#include <sched.h>

#include <thread>

#include "cli/number_parse.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace {

std::size_t available_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<std::size_t>(count);
    }
    return std::thread::hardware_concurrency();
}

}  // namespace

std::size_t worker_count(const RunOptions& options, const Environment& env) {
    if (options.test_threads)
        return *options.test_threads;
    if (const auto setting = env.get("TEST_RUNNER_THREADS")) {
        const auto parsed = parse_u64(*setting);
        if (!parsed.has_value() || *parsed == 0) {
            fail("TEST_RUNNER_THREADS is `" + *setting + "`, should be a positive integer.");
        }
        return static_cast<std::size_t>(*parsed);
    }
    const std::size_t processors = available_processors();
    return processors > 0 ? processors : 1;
}

}  // namespace test_runner
