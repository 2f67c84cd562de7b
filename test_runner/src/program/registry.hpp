// What the registry behind TR_TEST_CASES knows of the tests it made beyond
// their descriptors.
#pragma once

#include <optional>
#include <string_view>

#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// The name of the table of cases whose row the test is, suite-qualified as
// the row's own name starts ("{table}::{label}"); none for any other test.
std::optional<std::string_view> table_of_row(const TestDescriptor& test);

}  // namespace test_runner
