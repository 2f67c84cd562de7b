// The second file of the authoring tests: a suite at global scope, a table
// that authoring_test.cpp runs (made by a static initialiser of this file,
// which may run after the other file's registrations), and a test that repeats
// a name of the other file in the same suite.
#include <string>
#include <vector>

#include "authoring_rows.hpp"
#include "test_runner/test_runner.hpp"

TR_TEST(before_any_suite) {}

TR_SUITE(elsewhere)

TR_TEST(after_a_global_suite) {}

namespace inner {
TR_TEST(in_a_nested_namespace) {}
}  // namespace inner

const std::vector<NamedRow> ROWS_OF_ANOTHER_FILE = {
    {std::string("first"), 1},
    {std::string("second"), 2},
};

namespace repeated {
TR_SUITE(repeated)
TR_TEST(twice) {}
}  // namespace repeated
