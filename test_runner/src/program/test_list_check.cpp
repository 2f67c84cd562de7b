// Checking a test list before a run or a listing.
#include "program/test_list_check.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "program/registry.hpp"
#include "test_runner/debug_format.hpp"

namespace test_runner {

namespace {

bool by_name(const TestDescriptor& a, const TestDescriptor& b) {
    return a.name < b.name;
}

// Lists are usually sorted already (registered lists always are): then one pass
// over neighbours finds a repeat, and nothing is copied.
std::optional<std::string_view> repeated_name(std::span<const TestDescriptor> tests) {
    if (std::is_sorted(tests.begin(), tests.end(), by_name)) {
        const auto repeat = std::adjacent_find(
            tests.begin(), tests.end(),
            [](const TestDescriptor& a, const TestDescriptor& b) { return a.name == b.name; });
        if (repeat == tests.end())
            return std::nullopt;
        return repeat->name;
    }
    std::vector<std::string_view> names;
    names.reserve(tests.size());
    for (const TestDescriptor& test : tests)
        names.push_back(test.name);
    std::sort(names.begin(), names.end());
    const auto repeat = std::adjacent_find(names.begin(), names.end());
    if (repeat == names.end())
        return std::nullopt;
    return *repeat;
}

bool holds_line_break(std::string_view text) {
    return text.find_first_of("\n\r") != std::string_view::npos;
}

// A name that the listing cannot show on a line of its own, nor CTest
// discover: empty, or holding a line break. A table's row is named by its
// label, which the message shows with the table and the row's index.
std::optional<std::string> name_problem(const TestDescriptor& test) {
    if (const std::optional<std::string_view> table = table_of_row(test)) {
        const std::string_view label = test.name.substr(table->size() + 2);
        const std::string row = "row " + std::to_string(test.row);
        if (label.empty())
            return "the table `" + std::string(*table) + "` has a row with an empty label (" + row +
                   ")";
        if (holds_line_break(label)) {
            return "the table `" + std::string(*table) +
                   "` has a row whose label holds a line break (" + row + ": " +
                   quoted_literal(label) + ")";
        }
        return std::nullopt;
    }
    if (test.name.empty())
        return "a test has an empty name";
    if (holds_line_break(test.name))
        return "the name of test " + quoted_literal(test.name) + " holds a line break";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> test_list_problem(std::span<const TestDescriptor> tests) {
    for (const TestDescriptor& test : tests) {
        if (test.test_fn == nullptr && test.row_fn == nullptr)
            return "test `" + std::string(test.name) + "` has no test function";
    }
    for (const TestDescriptor& test : tests) {
        if (auto problem = name_problem(test))
            return problem;
    }
    if (const auto name = repeated_name(tests))
        return "more than one test is named `" + std::string(*name) + "`";
    return std::nullopt;
}

}  // namespace test_runner
