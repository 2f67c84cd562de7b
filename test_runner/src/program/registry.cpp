// The registry behind TR_TEST, TR_TEST_F and TR_TEST_CASES.
#include "program/registry.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/lasting_text.hpp"
#include "test_runner/registration.hpp"
#include "test_runner/test_cases.hpp"

namespace test_runner {

namespace {

struct Table {
    // The macro's name (suite-qualified), place and options.
    TestDescriptor desc;
    std::string_view expression;
    detail::TableRows rows;
};

struct Registry {
    std::vector<TestDescriptor> tests;
    bool sorted = true;
    // Tables wait for the first read of the list: their rows may come from
    // objects of other files, which are ready only once main has started.
    std::vector<Table> pending_tables;
    // Why a table gave no tests, by the row number of its failing test.
    std::vector<std::string_view> table_problems;
    // The name of each table that gave rows, by the function its rows share.
    std::vector<std::pair<void (*)(std::size_t), std::string_view>> table_names;
};

// Function-local, so that registrations from the static initialisers of any
// file find it constructed, whatever the order of those initialisers.
Registry& registry() {
    static Registry instance;
    return instance;
}

void add(Registry& r, const TestDescriptor& desc) {
    r.sorted = r.sorted && (r.tests.empty() || r.tests.back().name <= desc.name);
    r.tests.push_back(desc);
}

std::string_view qualified(std::string_view suite, std::string_view name) {
    if (suite.empty())
        return name;
    std::string text(suite);
    text += "::";
    text += name;
    return lasting_text(text);
}

// The test of a table that gave no rows: it fails with the reason.
void run_table_problem(std::size_t problem) {
    throw std::runtime_error(std::string(registry().table_problems.at(problem)));
}

std::string index_label(std::size_t index, std::size_t last) {
    const std::string digits = std::to_string(index);
    const std::size_t width = std::to_string(last).size();
    return std::string(width - digits.size(), '0') + digits;
}

void expand(Registry& r, const Table& table) {
    std::string problem;
    try {
        const std::size_t count = table.rows.count();
        if (count != 0) {
            r.table_names.emplace_back(table.rows.run, table.desc.name);
            for (std::size_t index = 0; index < count; ++index) {
                const std::optional<std::string_view> own = table.rows.label(index);
                std::string name(table.desc.name);
                name += "::";
                name += own ? std::string(*own) : index_label(index, count - 1);
                TestDescriptor row = table.desc;
                row.name = lasting_text(name);
                row.row_fn = table.rows.run;
                row.row = index;
                add(r, row);
            }
            return;
        }
        problem = "the table `" + std::string(table.expression) + "` has no rows";
    } catch (const std::exception& error) {
        problem =
            "reading the table `" + std::string(table.expression) + "` failed: " + error.what();
    } catch (...) {
        problem = "reading the table `" + std::string(table.expression) +
                  "` threw an exception that is not a std::exception";
    }
    TestDescriptor failing = table.desc;
    failing.row_fn = run_table_problem;
    failing.row = r.table_problems.size();
    r.table_problems.push_back(lasting_text(problem));
    add(r, failing);
}

}  // namespace

namespace detail {

TestRegistration::TestRegistration(const TestDescriptor& desc) {
    add(registry(), desc);
}

TestRegistration::TestRegistration(const TestDescriptor& desc, std::string_view suite) {
    TestDescriptor named = desc;
    named.name = qualified(suite, desc.name);
    add(registry(), named);
}

TableRegistration::TableRegistration(const TestDescriptor& desc, std::string_view suite,
                                     std::string_view table, TableRows rows) {
    TestDescriptor named = desc;
    named.name = qualified(suite, desc.name);
    registry().pending_tables.push_back({named, table, rows});
}

}  // namespace detail

std::optional<std::string_view> table_of_row(const TestDescriptor& test) {
    if (test.row_fn == nullptr)
        return std::nullopt;
    for (const auto& [run, name] : registry().table_names) {
        if (run == test.row_fn)
            return name;
    }
    return std::nullopt;
}

std::span<const TestDescriptor> registered_tests() {
    Registry& r = registry();
    if (!r.pending_tables.empty()) {
        const std::vector<Table> tables = std::exchange(r.pending_tables, {});
        for (const Table& table : tables)
            expand(r, table);
    }
    if (!r.sorted) {
        // Stable: of two tests with one name (an error the entry reports), the
        // first registered stays first.
        std::stable_sort(
            r.tests.begin(), r.tests.end(),
            [](const TestDescriptor& a, const TestDescriptor& b) { return a.name < b.name; });
        r.sorted = true;
    }
    return r.tests;
}

}  // namespace test_runner
