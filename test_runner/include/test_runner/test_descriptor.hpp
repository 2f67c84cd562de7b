// The fixed description of one test: what the runner selects, runs and reports.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace test_runner {

enum class TestType { unit, integration, documentation, unknown };

// Whether a test passes by failing, optionally with a text that the failure
// message must contain.
struct ShouldPanic {
    enum class Mode { no, yes, yes_with_message };

    Mode mode = Mode::no;
    std::string_view expected_message{};

    static constexpr ShouldPanic no() { return {}; }
    static constexpr ShouldPanic yes() { return {Mode::yes, {}}; }
    static constexpr ShouldPanic with_message(std::string_view expected) {
        return {Mode::yes_with_message, expected};
    }
    constexpr bool is_no() const { return mode == Mode::no; }

    friend constexpr bool operator==(const ShouldPanic&, const ShouldPanic&) = default;
};

// Every field has a default, so that a designated initializer names only what
// it sets. The texts are borrowed: descriptors live in a static list.
struct TestDescriptor {
    std::string_view name{};
    bool ignore = false;
    std::optional<std::string_view> ignore_message{};
    std::string_view source_path{};
    std::size_t start_line = 0;
    std::size_t start_col = 0;
    std::size_t end_line = 0;
    std::size_t end_col = 0;
    ShouldPanic should_panic{};
    bool compile_fail = false;
    bool no_run = false;
    TestType test_type = TestType::unknown;
    // Passes by returning; fails by calling test_runner::fail, by a failed
    // assertion or by letting any exception escape.
    void (*test_fn)() = nullptr;
    // A row of a table of cases (TR_TEST_CASES) runs as row_fn(row) instead:
    // one function serves every row of its table.
    void (*row_fn)(std::size_t) = nullptr;
    std::size_t row = 0;
};

}  // namespace test_runner
