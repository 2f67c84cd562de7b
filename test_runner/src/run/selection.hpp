// Which tests a run or a listing takes, and in which order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cli/run_options.hpp"
#include "cli/shard_setting.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// The tests that the filters, the skip filters, --exclude-should-panic and the
// ignored-test options keep, in list order. Points into `tests` rather than
// copying: a list of many tests is not held twice.
std::vector<const TestDescriptor*> select_tests(std::span<const TestDescriptor> tests,
                                                const RunOptions& options);

// Keeps the tests of one shard: the selected tests are numbered in list order
// from 0, and the shard keeps those whose number modulo the total is its index.
// Every selected test so lands in exactly one shard, whatever the filters. The
// run applies it after the selection and before any shuffle, so that each shard
// sees the same numbering.
void keep_shard(std::vector<const TestDescriptor*>& tests, Shard shard);

// Whether the run and the listing see every selected test as not ignored
// (--include-ignored and --ignored clear the flag).
bool clears_ignore(const RunOptions& options);

// A selected test as the run and the listing see it.
TestDescriptor as_selected(const TestDescriptor& test, bool ignore_cleared);

// Reorders the tests by the seed. The order depends only on the seed and the
// names, in their order: the same seed and the same selection repeat it.
void shuffle_tests(std::vector<const TestDescriptor*>& tests, std::uint64_t seed);

}  // namespace test_runner
