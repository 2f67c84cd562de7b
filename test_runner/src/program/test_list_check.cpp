// Checking a test list before a run or a listing.
#include "program/test_list_check.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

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

}  // namespace

std::optional<std::string> test_list_problem(std::span<const TestDescriptor> tests) {
    for (const TestDescriptor& test : tests) {
        if (test.test_fn == nullptr && test.row_fn == nullptr)
            return "test `" + std::string(test.name) + "` has no test function";
    }
    if (const auto name = repeated_name(tests))
        return "more than one test is named `" + std::string(*name) + "`";
    return std::nullopt;
}

}  // namespace test_runner
