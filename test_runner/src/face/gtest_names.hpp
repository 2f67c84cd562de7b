// The GoogleTest-shaped name of each test, "{suite}.{name}" of letters, digits,
// '_' and '/' only, which the face lists, filters on and reports:
//
//   our name                       GoogleTest name
//   parses_empty_input             {program}.parses_empty_input
//   ini::parses_sections           ini.parses_sections
//   ini::reads_values::plain       ini.reads_values/plain     (a table's row)
//   reads_values::with spaces      {program}.reads_values/with_spaces
//   a test marked ignored          {suite}.DISABLED_{name}
//
// The parts of our name are split at "::": a table's row (row_fn set) takes
// its last part as the row's label, after a '/'; the part before is the test's
// name, and the parts before that, joined by '_', the suite. A test without a
// suite takes the program's name as its suite. In every part, each run of bytes
// other than letters, digits and '_' becomes one '_'. A test that is not
// ignored never starts a part with "DISABLED_": such a part gets a '_' before it.
//
// Tests that would share a name each take '_' and eight hex digits of a hash of
// their own name at the end of theirs: the names depend only on the program's
// tests, never on the order of a run. Should two tests still share one, the
// face refuses the program, naming both.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "test_runner/test_descriptor.hpp"

namespace test_runner {

struct GtestName {
    std::string suite;
    std::string name;

    std::string full() const { return suite + "." + name; }

    friend bool operator==(const GtestName&, const GtestName&) = default;
};

// The text with each run of bytes other than ASCII letters, digits and '_'
// made one '_'; "_" for an empty text.
std::string gtest_safe_part(std::string_view text);

// The suite of the tests that have none: the program's file name (without a
// directory and without ".exe"), made safe; "tests" without a program path.
std::string gtest_program_suite(std::string_view program_path);

// The name of one test, before names shared with other tests are told apart.
GtestName gtest_name_of(const TestDescriptor& test, std::string_view program_suite);

struct GtestNameClash {
    std::string message;
};

// The names of all the program's tests, in the order of `tests`; or the clash
// that no suffix resolved.
std::variant<std::vector<GtestName>, GtestNameClash> gtest_names(
    std::span<const TestDescriptor> tests, std::string_view program_suite);

// The suffix of a test whose name another test shares: '_' and eight lowercase
// hex digits of the FNV-1a hash of its own name.
std::string gtest_clash_suffix(std::string_view our_name);

}  // namespace test_runner
