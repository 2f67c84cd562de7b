// What the run loop's tests read of a thread's placement.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <cstddef>
#include <string>

namespace test_runner::testing_support {

// The processors the calling thread may run on, as a list of numbers.
inline std::string allowed_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0)
        return "unknown";
    std::string numbers;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            numbers += std::to_string(cpu) + " ";
    }
    return numbers;
}

}  // namespace test_runner::testing_support
