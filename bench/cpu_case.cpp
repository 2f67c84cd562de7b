// A test that keeps one core busy for about 2 ms.
#include <cstdint>

#include "suite_case.hpp"

namespace bench {
namespace {

// About 2 ms of xorshift steps on this machine's cores (one step is a chain of six
// dependent operations, so it cannot be vectorised or folded).
constexpr std::uint64_t ROUNDS = 1'000'000;

// Read and written through volatile: the compiler can neither know the start value nor drop
// the result, so the loop must run in full.
volatile std::uint64_t start_value = 0x9e3779b97f4a7c15ULL;
volatile std::uint64_t result_sink = 0;

}  // namespace

void suite_case() {
    std::uint64_t x = start_value;
    for (std::uint64_t i = 0; i < ROUNDS; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    result_sink = x;
}

}  // namespace bench
