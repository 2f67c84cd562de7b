// Fixtures that several tests share: one object of a default-constructible
// type, constructed (set up) once before the first of its tests starts and
// destroyed (torn down) after the last of them ends.
//
//   struct Warehouse {
//       Warehouse() { ... }    // set-up: once, before the first test of `stock`
//       ~Warehouse() { ... }   // tear-down: once, after the last one
//       Inventory inventory;
//   };
//   TR_SUITE_FIXTURE(stock, Warehouse);
//
//   TR_SUITE_TEST(stock, counts_pens) {
//       const Warehouse& warehouse = test_runner::shared_fixture<Warehouse>();
//       ...
//   }
//
// A suite fixture serves the tests whose names start with "{suite}::"; a
// program fixture (TR_PROGRAM_FIXTURE(Type)) serves every test of the run.
// Program fixtures are set up before suite fixtures, each kind in the order
// of registration (within a file, the order of the macros), and torn down in
// the reverse order. Set-up and tear-down run on the runner's own thread, one
// at a time, while no test of theirs runs: the object is complete before the
// first of its tests starts and stays until the last one ends, whatever runs
// in parallel. Its tests share it as it is: what they change in it from
// tests that run at the same time is theirs to guard.
//
// A check that fails in the constructor (fatal or not), or an exception that
// leaves it, fails the set-up: then no test that the fixture serves runs, and
// each of them fails with that failure's text. A failure in the destructor
// fails the last of its tests. A listing sets nothing up, and neither does a
// run in which none of a fixture's tests runs. In a supervised run, each
// worker process sets up the fixtures of the tests it runs: a worker that
// takes over after a crash sets them up anew.
#pragma once

#include <source_location>
#include <string_view>

namespace test_runner {

namespace detail {

// How the runner makes and ends the object of a shared fixture; its address
// tells the fixture's type.
struct SharedFixtureType {
    void* (*create)();
    void (*destroy)(void*);
};

template <class T>
inline constexpr SharedFixtureType shared_fixture_type{
    []() -> void* { return new T(); },
    [](void* object) { delete static_cast<T*>(object); },
};

// The object of the fixture of that type while it is set up; fails the
// calling test (test_runner::fail) otherwise.
void* shared_fixture_object(const SharedFixtureType& type);

// Registers the fixture before main runs; an empty suite: the program's
// fixture. A type registered for several suites (or files) is one fixture
// that serves all of them.
struct SharedFixtureRegistration {
    SharedFixtureRegistration(const SharedFixtureType& type, std::string_view type_name,
                              std::string_view suite, std::source_location where);
};

}  // namespace detail

// The shared fixture of type T, set up for the calling test.
template <class T>
T& shared_fixture() {
    return *static_cast<T*>(detail::shared_fixture_object(detail::shared_fixture_type<T>));
}

}  // namespace test_runner

#define TR_DETAIL_SHARED_CONCAT(a, b) TR_DETAIL_SHARED_CONCAT_(a, b)
#define TR_DETAIL_SHARED_CONCAT_(a, b) a##b

// TR_SUITE_FIXTURE(suite, Type): one Type shared by the tests of the suite.
#define TR_SUITE_FIXTURE(suite, ...)                                                   \
    [[maybe_unused]] static const ::test_runner::detail::SharedFixtureRegistration     \
    TR_DETAIL_SHARED_CONCAT(tr_shared_fixture_, __COUNTER__) {                         \
        ::test_runner::detail::shared_fixture_type<__VA_ARGS__>, #__VA_ARGS__, #suite, \
            std::source_location::current()                                            \
    }

// TR_PROGRAM_FIXTURE(Type): one Type shared by every test of the run.
#define TR_PROGRAM_FIXTURE(...)                                                    \
    [[maybe_unused]] static const ::test_runner::detail::SharedFixtureRegistration \
    TR_DETAIL_SHARED_CONCAT(tr_shared_fixture_, __COUNTER__) {                     \
        ::test_runner::detail::shared_fixture_type<__VA_ARGS__>, #__VA_ARGS__, {}, \
            std::source_location::current()                                        \
    }
