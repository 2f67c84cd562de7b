// A program built on the runner whose tests try the edges of a supervised run:
// tries that take most of the time limit, a test that fails once then skips,
// tests that start programs of their own and leave them running, a crash beside
// a test that has failed a try, and a test that closes every descriptor it did
// not open.
//
// Settings of the program itself:
//   FAULTS_MARK_DIR     where a test leaves a mark of its first try, which a
//                       later worker process finds (unset: every try is a first)
//   FAULTS_CHILD_DIR    where tests that start a program write its pid
//   FAULTS_RANDOM_NAME  set: one more test, named after the process's pid (its
//                       name differs in every start of the program)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "first_try_mark.hpp"
#include "listed_test.hpp"
#include "test_runner/test_runner.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace {

using test_runner::TestDescriptor;

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool first_try(const char* mark) {
    return ::first_try("FAULTS_MARK_DIR", mark);
}

// Two tries of most of a second each: the first fails.
void slow_tries() {
    static std::atomic<int> calls{0};
    const int call = ++calls;
    std::cout << "try " << call << "\n";
    sleep_ms(700);
    TR_ASSERT(call >= 2, "not on the first try");
}

// A third of a second each run.
void slow_runs() {
    sleep_ms(300);
}

void fails_then_skips() {
    static std::atomic<int> calls{0};
    if (++calls == 1) {
        std::cout << "the first try fails\n";
        test_runner::fail("not yet");
    }
    test_runner::skip("nothing to do on a later try");
}

// Starts `sleep 30` and writes its pid to FAULTS_CHILD_DIR/{name}.{pid}.
void start_sleeper(const std::string& name) {
    const char* dir = std::getenv("FAULTS_CHILD_DIR");
    char sleep_name[] = "sleep";
    char thirty[] = "30";
    char* argv[] = {sleep_name, thirty, nullptr};
    pid_t child = 0;
    TR_ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    if (dir != nullptr) {
        std::ofstream(std::string(dir) + "/" + name + "." + std::to_string(child)) << child << "\n";
    }
}

// Starts a program and waits for what never comes.
void starts_a_program_and_hangs() {
    start_sleeper("hangs");
    for (;;)
        sleep_ms(20);
}

// Starts a program, and takes a while the first time.
void starts_a_program_beside() {
    start_sleeper("beside");
    if (first_try("beside"))
        sleep_ms(1500);
}

void crashes_soon() {
    sleep_ms(300);
    std::cout << "about to abort\n";
    std::abort();
}

// Fails its first try at once; its second try takes a while, and runs beside
// a crash the first time.
void fails_once_then_slow() {
    if (first_try("flaky")) {
        std::cout << "the first try fails\n";
        test_runner::fail("not yet");
    }
    if (first_try("flaky_second"))
        sleep_ms(1500);
    std::cout << "passes\n";
}

void closes_every_descriptor() {
    std::cout << "closing what I did not open\n";
    (void)::syscall(SYS_close_range, 3U, ~0U, 0U);
    // Files opened now get the numbers the worker had.
    const int fd = ::open("/dev/null", O_WRONLY);
    TR_ASSERT(fd >= 3);
}

void passes() {
    std::cout << "all is well\n";
}

std::vector<TestDescriptor> tests() {
    std::vector<TestDescriptor> list = {
        listed_test("beside::crashes_soon", crashes_soon),
        listed_test("beside::fails_once_then_slow", fails_once_then_slow),
        listed_test("beside::starts_a_program", starts_a_program_beside),
        listed_test("descriptors::closes_every_one", closes_every_descriptor),
        listed_test("descriptors::then_passes", passes),
        listed_test("hangs::starts_a_program", starts_a_program_and_hangs),
        listed_test("tries::fails_then_skips", fails_then_skips),
        listed_test("tries::slow_runs", slow_runs),
        listed_test("tries::slow_tries", slow_tries),
    };
    if (std::getenv("FAULTS_RANDOM_NAME") != nullptr) {
        static const std::string name = "random::pid_" + std::to_string(::getpid());
        list.push_back(listed_test(name, passes));
        std::sort(list.begin(), list.end(),
                  [](const TestDescriptor& a, const TestDescriptor& b) { return a.name < b.name; });
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<TestDescriptor> list = tests();
    return test_runner::test_main_static(argc, argv, list);
}
