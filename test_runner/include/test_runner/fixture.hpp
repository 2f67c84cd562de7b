// Tests with a fixture:
//
//   struct ParserFixture {
//       Parser parser{"[core]\nname = x\n"};
//   };
//   TR_TEST_F(ParserFixture, reads_the_name) {
//       TR_ASSERT_EQ(parser.value("core", "name"), "x");
//   }
//
// Before the body, on the test's thread, a fresh fixture is default-constructed;
// after it, whether the body returned, failed or threw, the fixture is
// destroyed. The body is a member function of a class derived from the
// fixture, so it sees the fixture's public and protected members directly. A
// failed check (fatal or not) or an exception in the constructor fails the
// test, and the body does not run. A destructor must not throw: checks that
// fail in it, fatal ones too, are written and counted as non-fatal checks are,
// and the destructor goes on (test_runner::fail, test_runner::skip,
// TR_EXPECT_OK and TR_EXPECT_ERR cannot go on: called there, they end the
// process). TR_TEST_F takes the options of TR_TEST after the name.
#pragma once

#include <memory>

#include "test_runner/failure_message.hpp"
#include "test_runner/registration.hpp"

namespace test_runner::detail {

// "TR_TEST_F(" and ", " around the fixture's name: where the test's name starts.
inline constexpr std::size_t FIXTURE_MACRO_PREFIX = 10;
inline constexpr std::size_t FIXTURE_NAME_SEPARATOR = 2;

// How many non-fatal checks the test on the calling thread has failed so far.
std::size_t failed_checks_so_far();

// Destroys a fixture where a failed fatal check records its failure rather
// than throwing out of the destructor.
struct DestroyFixture {
    template <class Test>
    void operator()(Test* test) const {
        const NothrowChecks checks_go_on;
        delete test;
    }
};

// On the heap: a fixture may be larger than a test thread's stack would like.
// A constructor that failed a non-fatal check leaves the body out; the test
// then fails by its failed checks.
template <class Test>
void run_fixture_test() {
    const std::size_t before = failed_checks_so_far();
    const std::unique_ptr<Test, DestroyFixture> test(new Test());
    if (failed_checks_so_far() == before)
        test->tr_test_body();
}

}  // namespace test_runner::detail

// Defines the fixture's test class in an unnamed namespace (each file its own)
// and a function `name` that runs it, registers that; the body follows.
#define TR_TEST_F(fixture, name, ...)                                                             \
    namespace {                                                                                   \
    struct tr_fixture_test_##name final : fixture {                                               \
        void tr_test_body();                                                                      \
    };                                                                                            \
    }                                                                                             \
    static void name() {                                                                          \
        ::test_runner::detail::run_fixture_test<tr_fixture_test_##name>();                        \
    }                                                                                             \
    [[maybe_unused]] static const ::test_runner::detail::TestRegistration tr_registration_##name{ \
        ::test_runner::detail::describe_named(                                                    \
            #name, &name, std::source_location::current(),                                        \
            ::test_runner::detail::FIXTURE_MACRO_PREFIX + sizeof(#fixture) - 1 +                  \
                ::test_runner::detail::FIXTURE_NAME_SEPARATOR __VA_OPT__(, ) __VA_ARGS__),        \
        TR_DETAIL_SUITE_IN_SCOPE()};                                                              \
    void tr_fixture_test_##name::tr_test_body()
