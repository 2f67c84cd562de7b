// Suites: TR_SUITE(name) at namespace scope names the tests registered after
// it in that namespace, and in the namespaces nested in it that do not name
// their own, "{suite}::{test}":
//
//   namespace ini {
//   TR_SUITE(ini)
//   TR_TEST(parses_sections) { ... }   // ini::parses_sections
//   }
//
// Tests outside any suite keep their bare names.
#pragma once

#include <string_view>

namespace test_runner::detail {

// The registration macros ask for the suite with a call that ordinary lookup
// resolves to the innermost TR_SUITE in scope, if any; argument-dependent
// lookup always adds the default below. A declared suite takes the derived
// tag, an exact match, so it wins over the default's conversion to the base.
struct SuiteTagDefault {};
struct SuiteTag : SuiteTagDefault {};

constexpr std::string_view tr_suite_name(SuiteTagDefault /*tag*/) {
    return {};
}

}  // namespace test_runner::detail

// Internal linkage: every file names its own suites.
#define TR_SUITE(name)                                                \
    [[maybe_unused]] static constexpr std::string_view tr_suite_name( \
        ::test_runner::detail::SuiteTag /*tag*/) {                    \
        return #name;                                                 \
    }

// The suite in scope where the macro is expanded; empty outside any suite.
#define TR_DETAIL_SUITE_IN_SCOPE() tr_suite_name(::test_runner::detail::SuiteTag{})
