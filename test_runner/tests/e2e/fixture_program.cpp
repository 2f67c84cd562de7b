// A program built on the runner whose tests reach the paths that
// github_ingest_tests cannot: failures of every kind, output, ignored tests,
// tests that must fail, slow and fatal tests, and many generated tests.
//
// Settings of the fixture itself:
//   FIXTURE_GENERATED     how many generated::test_N tests to add (default 200)
//   FIXTURE_SLOW_MS       how long slow::sleeps sleeps (default 0)
//   FIXTURE_OUTPUT_MIB    how many MiB big::writes_output prints (default 1)
//   FIXTURE_REFUSE_THREADS  EAGAIN or EPERM: refuse every test thread with it
//   FIXTURE_AWKWARD_NAME  set: add a failing test whose name holds a quote, a
//                         backslash, a non-ASCII letter and an invalid UTF-8 byte
//   FIXTURE_DEEP_STACK    set: add stack::uses_3_mib, which needs more than the
//                         default stack of a test thread
//   FIXTURE_ENDINGS       set: add the ends:: tests, which end the process
//                         (exit, quick_exit, a skip in a fixture's destructor),
//                         and one whose forked child calls exit
//   FIXTURE_DRIVER        set: add driver::settings_seen, which prints which
//                         settings of a test driver its process still has
// The last four add their tests only when set, so that the other scenarios keep
// their counts of filtered-out tests.
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "listed_test.hpp"
#include "run/test_thread.hpp"
#include "test_runner/test_runner.hpp"
#include "test_runner/thread_exit.hpp"

namespace {

using test_runner::ShouldPanic;
using test_runner::TestDescriptor;
using test_runner::TestType;

std::size_t setting(const char* name, std::size_t fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::strtoull(value, nullptr, 10) : fallback;
}

void passes() {}

void fails_assertion() {
    const std::vector<std::string> keys = {"a"};
    TR_ASSERT_EQ(keys, std::vector<std::string>{"a", "b"});
}

void prints_and_passes() {
    std::cout << "out line\n";
    std::cerr << "err line\n";
}

void prints_and_fails() {
    std::cout << "partial line without break";
    test_runner::fail("failed after printing");
}

void throws_runtime_error() {
    throw std::runtime_error("something went wrong");
}

void throws_non_std() {
    throw 42;
}

void returns_normally() {}

void fails_on_thread_exit() {
    test_runner::at_test_thread_exit([] { test_runner::fail("cleanup failed"); });
}

void tricky_output() {
    std::cout << "tab\t quote\" backslash\\ ctl\x01 esc\x1b[31m del\x7f caf\xc3\xa9"
              << " invalid\xff ]]> <? & <![CDATA[x]]>\nsecond line\n";
    test_runner::fail("bad <&> \"message\"");
}

void sleeps() {
    std::this_thread::sleep_for(std::chrono::milliseconds(setting("FIXTURE_SLOW_MS", 0)));
}

void writes_output() {
    const std::string chunk(1024, 'x');
    const std::size_t kib = setting("FIXTURE_OUTPUT_MIB", 1) * 1024;
    for (std::size_t i = 0; i < kib; ++i)
        std::cout << chunk;
    std::cout << "\nend\n";
    test_runner::fail("failed after a large output");
}

void aborts() {
    std::cout << "about to abort\n";
    std::abort();
}

void terminates() {
    std::cout << "about to terminate\n";
    std::thread stray([] {});
    // Destroying a joinable thread calls std::terminate.
}

// Fills 3 MiB of its stack: more than the 2 MiB of a default test thread.
[[gnu::noinline]] void uses_3_mib_of_stack() {
    constexpr std::size_t SIZE = std::size_t{3} * 1024 * 1024;
    volatile char block[SIZE];
    for (std::size_t i = 0; i < SIZE; i += 4096)
        block[i] = 1;
    block[SIZE - 1] = 1;
    if (block[0] + block[SIZE - 1] != 2)
        test_runner::fail("the stack lost what was written to it");
}

void exits() {
    std::cout << "about to exit\n";
    std::exit(0);
}

void quick_exits() {
    std::cout << "about to quick_exit\n";
    std::quick_exit(0);
}

// A child that the test forks ends by exit on its own account.
// The process as it started: a worker process or the program, not a child that
// a test forked.
const pid_t started_as = ::getpid();

}  // namespace

// LeakSanitizer's look at exit would end the child that a test forks with the
// sanitizer's status: what the test holds is alive there when the child exits.
extern "C" int __lsan_is_turned_off() {  // NOLINT(bugprone-reserved-identifier)
    return ::getpid() != started_as ? 1 : 0;
}

namespace {

void forks_a_child_that_exits() {
    const pid_t child = ::fork();
    if (child == 0)
        std::exit(3);
    int status = 0;
    TR_ASSERT_EQ(::waitpid(child, &status, 0), child);
    TR_ASSERT(WIFEXITED(status));
    TR_ASSERT_EQ(WEXITSTATUS(status), 3);
}

struct SkipsInItsDestructor {
    ~SkipsInItsDestructor() { test_runner::skip("in the destructor"); }
    void tr_test_body() { std::cout << "the body ran\n"; }
};

void skips_in_a_fixture_destructor() {
    test_runner::detail::run_fixture_test<SkipsInItsDestructor>();
}

// What a program that the test starts would see of the driver's settings.
void prints_driver_settings() {
    for (const char* name :
         {"XML_OUTPUT_FILE", "TEST_PREMATURE_EXIT_FILE", "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX",
          "TEST_SHARD_STATUS_FILE", "TESTBRIDGE_TEST_ONLY"}) {
        std::cout << name << (std::getenv(name) != nullptr ? ": set\n" : ": not set\n");
    }
}

int refuse_threads(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) {
    const char* value = std::getenv("FIXTURE_REFUSE_THREADS");
    return std::string(value) == "EAGAIN" ? EAGAIN : EPERM;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<TestDescriptor> tests = {
        listed_test("fixture::passes", passes),
        listed_test("fixture::fails_assertion", fails_assertion),
        listed_test("fixture::prints_and_passes", prints_and_passes),
        listed_test("fixture::prints_and_fails", prints_and_fails),
        listed_test("fixture::throws_runtime_error", throws_runtime_error),
        listed_test("fixture::throws_non_std", throws_non_std),
        listed_test("fixture::fails_on_thread_exit", fails_on_thread_exit),
        listed_test("fixture::integration_passes", passes, TestType::integration),
        listed_test("fixture::doc - passes", passes, TestType::documentation),
        listed_test("fixture::unknown_passes", passes, TestType::unknown),
        listed_test("ignored::plain", passes),
        listed_test("ignored::with_message", passes),
        listed_test("panics::as_expected", fails_assertion),
        listed_test("panics::with_message", prints_and_fails),
        listed_test("panics::but_returns", returns_normally),
        listed_test("escapes::tricky_output", tricky_output),
        listed_test("slow::sleeps", sleeps),
        listed_test("big::writes_output", writes_output),
        listed_test("fatal::aborts", aborts),
        listed_test("fatal::terminates", terminates),
    };
    for (TestDescriptor& t : tests) {
        if (t.name == "ignored::plain")
            t.ignore = true;
        if (t.name == "ignored::with_message") {
            t.ignore = true;
            t.ignore_message = "not today";
        }
        if (t.name == "panics::as_expected")
            t.should_panic = ShouldPanic::yes();
        if (t.name == "panics::with_message") {
            t.should_panic = ShouldPanic::with_message("after printing");
        }
        if (t.name == "panics::but_returns")
            t.should_panic = ShouldPanic::yes();
    }
    if (std::getenv("FIXTURE_AWKWARD_NAME") != nullptr) {
        tests.push_back(
            listed_test("awkward::say \"hi\" to C:\\temp, caf\xc3\xa9 \xff", prints_and_fails));
    }
    if (std::getenv("FIXTURE_DEEP_STACK") != nullptr)
        tests.push_back(listed_test("stack::uses_3_mib", uses_3_mib_of_stack));
    if (std::getenv("FIXTURE_ENDINGS") != nullptr) {
        tests.push_back(listed_test("ends::exit", exits));
        tests.push_back(listed_test("ends::quick_exit", quick_exits));
        tests.push_back(listed_test("ends::in_a_child", forks_a_child_that_exits));
        tests.push_back(
            listed_test("ends::skip_in_a_fixture_destructor", skips_in_a_fixture_destructor));
    }
    if (std::getenv("FIXTURE_DRIVER") != nullptr)
        tests.push_back(listed_test("driver::settings_seen", prints_driver_settings));
    static std::vector<std::string> generated_names;
    const std::size_t generated = setting("FIXTURE_GENERATED", 200);
    generated_names.reserve(generated);
    for (std::size_t i = 0; i < generated; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "generated::test_%05zu", i);
        generated_names.emplace_back(name);
    }
    for (const std::string& name : generated_names)
        tests.push_back(listed_test(name, passes));
    if (std::getenv("FIXTURE_REFUSE_THREADS") != nullptr) {
        test_runner::set_thread_create_for_testing(refuse_threads);
    }
    return test_runner::test_main_static(argc, argv, tests);
}
