// How many tests may run at once.
#include "run/worker_count.hpp"

#include <thread>

#include "cli/number_parse.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

std::size_t worker_count(const RunOptions& options, const Environment& env) {
    // The option wins before the environment is read, so a malformed TEST_RUNNER_THREADS goes
    // unnoticed when it is given.
    if (options.test_threads)
        return *options.test_threads;
    if (const auto setting = env.get("TEST_RUNNER_THREADS")) {
        const auto parsed = parse_u64(*setting);
        if (!parsed.has_value() || *parsed == 0) {
            fail("TEST_RUNNER_THREADS is `" + *setting + "`, should be a positive integer.");
        }
        return static_cast<std::size_t>(*parsed);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    // The 0 asks for the calling thread's own mask. A failed read passes null on, which leaves the
    // choice to the hardware count.
    const bool read = sched_getaffinity(0, sizeof set, &set) == 0;
    return default_worker_count(read ? &set : nullptr, std::thread::hardware_concurrency());
}

std::size_t default_worker_count(const cpu_set_t* affinity, unsigned hardware_threads) {
    if (affinity != nullptr) {
        const int count = CPU_COUNT(affinity);
        // A mask of 2 processors on a machine with 8 gives 2; an empty one falls through.
        if (count > 0)
            return static_cast<std::size_t>(count);
    }
    return hardware_threads > 0 ? hardware_threads : 1;
}

}  // namespace test_runner
