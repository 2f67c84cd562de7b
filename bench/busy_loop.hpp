// A fixed amount of CPU-bound work: xorshift steps, each a chain of six dependent
// operations, so the loop can be neither vectorised nor folded.
#pragma once

#include <cstdint>

namespace bench {

// Read and written through volatile: the compiler can neither know the start value nor
// drop the result, so the loop runs in full.
inline volatile std::uint64_t busy_start_value = 0x9e3779b97f4a7c15ULL;
inline volatile std::uint64_t busy_result_sink = 0;

inline void keep_busy(std::uint64_t rounds) {
    std::uint64_t x = busy_start_value;
    for (std::uint64_t i = 0; i < rounds; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    busy_result_sink = x;
}

}  // namespace bench
