// The names of a generated benchmark suite, for programs that are not built on our runner.
#pragma once

#include <cstddef>

namespace bench {

struct SuiteName {
    const char* suite;  // GoogleTest's test suite
    const char* test;   // GoogleTest's test name
    const char* full;   // suite::test, as our runner names it
};

extern const SuiteName SUITE_NAMES[];
extern const std::size_t SUITE_NAME_COUNT;

}  // namespace bench
