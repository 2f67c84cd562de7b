// Suites: TR_SUITE(name) at namespace scope names the tests registered after
// it in that namespace, and in the namespaces nested in it that do not name
// their own, "{suite}::{test}":
//
//   namespace ini {
//   TR_SUITE(ini)
//   TR_TEST(parses_sections) { ... }   // ini::parses_sections
//   }
//
// Tests outside any suite keep their bare names. One TR_SUITE per namespace:
// a second one in the same namespace is a compile error that says so. A test
// may also name its suite itself (TR_SUITE_TEST, suite_tests.hpp).
#pragma once

#include <string_view>

namespace test_runner::detail {

// The registration macros ask for the suite with a call that ordinary lookup
// resolves to the innermost TR_SUITE in scope, if any; argument-dependent
// lookup always adds the default below. A declared suite takes the derived
// tag, an exact match, so it wins over the default's conversion to the base.
// Each TR_SUITE's function also takes a parameter of a type of its own, with
// a default: two in one namespace are two overloads that no call can choose
// between, which the static assertion of the second one reports in words.
struct SuiteTagDefault {};
struct SuiteTag : SuiteTagDefault {};
template <int N>
struct SuiteMark {};

constexpr std::string_view tr_suite_name(SuiteTagDefault /*tag*/) {
    return {};
}

}  // namespace test_runner::detail

// Internal linkage: every file names its own suites.
#define TR_SUITE(name)                                                 \
    [[maybe_unused]] static constexpr std::string_view tr_suite_name(  \
        ::test_runner::detail::SuiteTag /*tag*/,                       \
        ::test_runner::detail::SuiteMark<__COUNTER__> /*mark*/ = {}) { \
        return #name;                                                  \
    }                                                                  \
    static_assert(                                                     \
        [](auto tag) {                                                 \
            return requires {                                          \
                tr_suite_name(tag);                                    \
            };                                                         \
        }(::test_runner::detail::SuiteTag{}),                          \
        "TR_SUITE(" #name                                              \
        "): this namespace names its suite already; a namespace "      \
        "takes one TR_SUITE (a nested namespace may name a suite of its own)");

// The suite in scope where the macro is expanded; empty outside any suite.
#define TR_DETAIL_SUITE_IN_SCOPE() tr_suite_name(::test_runner::detail::SuiteTag{})
