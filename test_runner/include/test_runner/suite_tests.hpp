// Tests that name their suite where they are declared, so that tests of
// several suites can follow each other in one file, in any order, without a
// namespace for each suite:
//
//   TR_SUITE_TEST(parser, reads_sections) { ... }          // parser::reads_sections
//   TR_SUITE_TEST(lexer, skips_comments) { ... }           // lexer::skips_comments
//   TR_SUITE_TEST(parser, refuses_junk) { ... }            // parser::refuses_junk
//
//   struct Document { ... };
//   TR_SUITE_TEST_F(Document, keeps_order) { ... }        // Document::keeps_order
//
// TR_SUITE_TEST_F's suite is its fixture's name. The suite named here holds
// for the test alone: it takes the place of a TR_SUITE in scope. Both take the
// options of TR_TEST after the name. The test's function is
// `{suite}_{name}`, so one name may serve in several suites of one file.
#pragma once

#include <cstddef>
#include <source_location>

#include "test_runner/fixture.hpp"
#include "test_runner/registration.hpp"

namespace test_runner::detail {

// "TR_SUITE_TEST(" and "TR_SUITE_TEST_F(", then the suite and ", ": where the
// test's name starts.
inline constexpr std::size_t SUITE_TEST_MACRO_PREFIX = 14;
inline constexpr std::size_t SUITE_FIXTURE_TEST_MACRO_PREFIX = 16;

}  // namespace test_runner::detail

#define TR_SUITE_TEST(suite, name, ...)                                                        \
    static void suite##_##name();                                                              \
    [[maybe_unused]] static const ::test_runner::detail::TestRegistration                      \
        tr_registration_##suite##_##name{                                                      \
            ::test_runner::detail::describe_named(                                             \
                #name, &suite##_##name, std::source_location::current(),                       \
                ::test_runner::detail::SUITE_TEST_MACRO_PREFIX + sizeof(#suite) - 1 +          \
                    ::test_runner::detail::FIXTURE_NAME_SEPARATOR __VA_OPT__(, ) __VA_ARGS__), \
            #suite};                                                                           \
    static void suite##_##name()

#define TR_SUITE_TEST_F(fixture, name, ...)                                                     \
    namespace {                                                                                 \
    struct tr_fixture_test_##fixture##_##name final : fixture {                                 \
        void tr_test_body();                                                                    \
    };                                                                                          \
    }                                                                                           \
    static void fixture##_##name() {                                                            \
        ::test_runner::detail::run_fixture_test<tr_fixture_test_##fixture##_##name>();          \
    }                                                                                           \
    [[maybe_unused]] static const ::test_runner::detail::TestRegistration                       \
        tr_registration_##fixture##_##name{                                                     \
            ::test_runner::detail::describe_named(                                              \
                #name, &fixture##_##name, std::source_location::current(),                      \
                ::test_runner::detail::SUITE_FIXTURE_TEST_MACRO_PREFIX + sizeof(#fixture) - 1 + \
                    ::test_runner::detail::FIXTURE_NAME_SEPARATOR __VA_OPT__(, ) __VA_ARGS__),  \
            #fixture};                                                                          \
    void tr_fixture_test_##fixture##_##name::tr_test_body()
