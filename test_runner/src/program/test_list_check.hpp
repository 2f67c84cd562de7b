// What makes a test list unusable before anything runs: two tests of one name,
// a test without a function, or a name that a listing cannot show on its own
// line (empty, or holding a line break; for a row of a table, its label).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// The message for the first problem of the list, or none. Tests without a
// function are found in list order first, then names that cannot be listed;
// then the first repeated name in byte order.
std::optional<std::string> test_list_problem(std::span<const TestDescriptor> tests);

}  // namespace test_runner
