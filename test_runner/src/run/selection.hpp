// Which tests a run or a listing takes, and in which order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "test_runner/run_options.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// The tests that the filters, the skip filters, --exclude-should-panic and the
// ignored-test options keep, in list order, with their ignore flags as the run
// sees them (cleared by --include-ignored and --ignored).
std::vector<TestDescriptor> select_tests(std::span<const TestDescriptor> tests,
                                         const RunOptions& options);

// Reorders the tests by the seed. The order depends only on the seed and the
// names, in their order: the same seed and the same selection repeat it.
void shuffle_tests(std::vector<TestDescriptor>& tests, std::uint64_t seed);

}  // namespace test_runner
