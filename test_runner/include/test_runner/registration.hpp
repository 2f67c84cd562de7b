// Tests that register themselves:
//
//   TR_TEST(parses_empty_input) {
//       TR_ASSERT_EQ(parse("").size(), 0);
//   }
//   TR_TEST(reads_the_network, test_runner::ignored("needs network")) { ... }
//   TR_TEST(rejects_junk, test_runner::should_panic("invalid digit")) { ... }
//   TR_TEST(whole_pipeline, test_runner::kind(test_runner::TestType::integration)) { ... }
//
// The macro defines a function with the test's name and, before main runs, adds
// its descriptor to the program's registry: the name as written, the source
// file, the line, and the columns of the name when the macro is written
// TR_TEST(name). Tests are of the unit kind unless an option says otherwise.
// Options are compile-time values, so the texts they hold live as long as the
// program. After TR_SUITE (suite.hpp) the name is "{suite}::{name}".
#pragma once

#include <source_location>
#include <span>
#include <string_view>

#include "test_runner/suite.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

// The registered tests, sorted by name, whatever the order in which the
// program's files registered them.
std::span<const TestDescriptor> registered_tests();

// Options of TR_TEST; each sets one part of the descriptor.
struct TestOption {
    enum class Field { ignore, should_panic, kind };

    Field field = Field::ignore;
    std::string_view text{};
    bool has_text = false;
    TestType type = TestType::unit;
};

// Not run unless ignored tests are asked for; the message is shown in reports.
consteval TestOption ignored() {
    return {TestOption::Field::ignore, {}, false, TestType::unit};
}
consteval TestOption ignored(std::string_view message) {
    return {TestOption::Field::ignore, message, true, TestType::unit};
}

// Passes by failing; with a text, only by a failure whose message contains it.
consteval TestOption should_panic() {
    return {TestOption::Field::should_panic, {}, false, TestType::unit};
}
consteval TestOption should_panic(std::string_view expected_text) {
    return {TestOption::Field::should_panic, expected_text, true, TestType::unit};
}

// The kind of test, which picks its time thresholds and its report class.
consteval TestOption kind(TestType type) {
    return {TestOption::Field::kind, {}, false, type};
}

namespace detail {

// Adds the descriptor to the registry; called by TR_TEST before main runs.
// With a suite, the registered name is "{suite}::{name}".
struct TestRegistration {
    explicit TestRegistration(const TestDescriptor& desc);
    TestRegistration(const TestDescriptor& desc, std::string_view suite);
};

constexpr void apply_option(TestDescriptor& desc, const TestOption& option) {
    switch (option.field) {
        case TestOption::Field::ignore:
            desc.ignore = true;
            if (option.has_text)
                desc.ignore_message = option.text;
            break;
        case TestOption::Field::should_panic:
            desc.should_panic =
                option.has_text ? ShouldPanic::with_message(option.text) : ShouldPanic::yes();
            break;
        case TestOption::Field::kind:
            desc.test_type = option.type;
            break;
    }
}

// "TR_TEST(" is eight columns wide: the name starts that far after the macro.
inline constexpr std::size_t TEST_MACRO_PREFIX = 8;

// The descriptor of a test whose name starts name_offset columns after the
// macro's place.
template <class... Options>
constexpr TestDescriptor describe_named(std::string_view name, void (*fn)(),
                                        std::source_location where, std::size_t name_offset,
                                        const Options&... options) {
    TestDescriptor desc;
    desc.name = name;
    desc.source_path = where.file_name();
    desc.start_line = where.line();
    desc.start_col = where.column() + name_offset;
    desc.end_line = where.line();
    desc.end_col = desc.start_col + name.size();
    desc.test_type = TestType::unit;
    desc.test_fn = fn;
    (apply_option(desc, options), ...);
    return desc;
}

template <class... Options>
constexpr TestDescriptor describe_test(std::string_view name, void (*fn)(),
                                       std::source_location where, const Options&... options) {
    return describe_named(name, fn, where, TEST_MACRO_PREFIX, options...);
}

}  // namespace detail

}  // namespace test_runner

// Defines the test function `name` and registers it; the body follows the macro.
#define TR_TEST(name, ...)                                                                        \
    static void name();                                                                           \
    [[maybe_unused]] static const ::test_runner::detail::TestRegistration tr_registration_##name{ \
        ::test_runner::detail::describe_test(                                                     \
            #name, &name, std::source_location::current() __VA_OPT__(, ) __VA_ARGS__),            \
        TR_DETAIL_SUITE_IN_SCOPE()};                                                              \
    static void name()
