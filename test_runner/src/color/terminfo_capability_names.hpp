// The standard capability names of compiled terminfo files, by position.
#pragma once

#include <span>
#include <string_view>

namespace test_runner {

// The file's n-th boolean, number or string is the capability named by the
// n-th element. Files may hold more values than there are names; those are
// values of capabilities unknown here and are skipped.
std::span<const std::string_view> standard_boolean_names();
std::span<const std::string_view> standard_number_names();
std::span<const std::string_view> standard_string_names();

}  // namespace test_runner
