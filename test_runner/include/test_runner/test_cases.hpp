// Table-driven tests: one test per row of a table.
//
//   struct ValueCase {
//       std::string_view name;
//       std::string_view text;
//       int value;
//   };
//   constexpr ValueCase VALUE_CASES[] = {{"plain", "7", 7}, {"spaced", " 7 ", 7}};
//
//   TR_TEST_CASES(parses_values, VALUE_CASES, const ValueCase& row) {
//       TR_ASSERT_EQ(parse_value(row.text), row.value);
//   }
//
// registers parses_values::plain and parses_values::spaced. The table is any
// range of rows that can be read once main has started (an array, a
// std::array, a call of a function returning a container...); it is read when
// the list of tests is first asked for, so tables of other files are ready.
// A row is labelled by its member `name` when it has one that converts to a
// string view, else by its index, zero-padded to the width of the last index
// (parses::00 ... parses::11). Every row carries the macro's place and
// options. A table that has no rows, or whose reading throws, becomes one
// failing test of the macro's name.
#pragma once

#include <concepts>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>

#include "test_runner/registration.hpp"

namespace test_runner::detail {

// "TR_TEST_CASES(": the test's name starts that far after the macro.
inline constexpr std::size_t CASES_MACRO_PREFIX = 14;

// What the registry needs of a table when it expands it into tests.
struct TableRows {
    std::size_t (*count)() = nullptr;
    // The row's own name, or none when the row type has no `name` member.
    std::optional<std::string_view> (*label)(std::size_t) = nullptr;
    void (*run)(std::size_t) = nullptr;
};

// Adds the table to the registry, which expands it into one test per row when
// the list of tests is first read. desc holds the macro's name, place and
// options; table is the text of the table's expression, for messages.
struct TableRegistration {
    TableRegistration(const TestDescriptor& desc, std::string_view suite, std::string_view table,
                      TableRows rows);
};

template <class Row>
concept NamedRow = requires(const Row& row) {
    { row.name } -> std::convertible_to<std::string_view>;
};

// Rows() gives the table (read once, then kept); Body runs one row.
template <auto Rows, auto Body>
struct Table {
    static const auto& row(std::size_t index) {
        using std::begin;
        return *std::next(begin(Rows()), static_cast<std::ptrdiff_t>(index));
    }
    static std::size_t count() {
        using std::begin;
        using std::end;
        return static_cast<std::size_t>(std::distance(begin(Rows()), end(Rows())));
    }
    static std::optional<std::string_view> label(std::size_t index) {
        using RowType = std::remove_cvref_t<decltype(row(0))>;
        if constexpr (NamedRow<RowType>) {
            return std::string_view(row(index).name);
        } else {
            return std::nullopt;
        }
    }
    static void run(std::size_t index) { Body(row(index)); }

    static constexpr TableRows rows() { return {&count, &label, &run}; }
};

}  // namespace test_runner::detail

// Declares the body `name(parameter)`, a function that reads the table once
// and keeps it (a temporary that the expression makes lives on with the
// static reference), and registers the table; the body follows the macro. The
// body is named by its type, so that a table may share its name with a
// function of the C library (read, write, time) that the file declares.
#define TR_TEST_CASES(name, cases, parameter, ...)                                                 \
    static void name(parameter);                                                                   \
    static const auto& tr_table_##name() {                                                         \
        static const auto& rows = (cases);                                                         \
        return rows;                                                                               \
    }                                                                                              \
    [[maybe_unused]] static const ::test_runner::detail::TableRegistration tr_registration_##name{ \
        ::test_runner::detail::describe_named(                                                     \
            #name, nullptr, std::source_location::current(),                                       \
            ::test_runner::detail::CASES_MACRO_PREFIX __VA_OPT__(, ) __VA_ARGS__),                 \
        TR_DETAIL_SUITE_IN_SCOPE(), #cases,                                                        \
        ::test_runner::detail::Table<&tr_table_##name,                                             \
                                     static_cast<void (*)(parameter)>(&name)>::rows()};            \
    static void name(parameter)
