// A processor set of one processor, for placing a thread there.
#pragma once

#include <sched.h>

#include <cstddef>
#include <optional>

namespace test_runner {

// The set of the one processor cpu; none when the number is out of the range
// a set holds (a processor unknown, -1, among them).
inline std::optional<cpu_set_t> one_cpu_set(int cpu) {
    if (cpu < 0 || cpu >= CPU_SETSIZE)
        return std::nullopt;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(cpu), &set);
    return set;
}

}  // namespace test_runner
