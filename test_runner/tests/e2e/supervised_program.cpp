// A program built on the runner whose tests end the process in every way that a
// supervised run survives (a wild pointer, an abort, exit(), _Exit(), a terminate,
// a stack overflow, a kill, a test that never ends), beside tests that pass,
// fail, or take a while.
//
// Settings of the program itself:
//   SUPERVISED_SLOW_MS  how long slow::first and slow::second sleep (default 300)
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "listed_test.hpp"
#include "test_runner/test_runner.hpp"

// The sanitizers' own reports of a fatal signal would come on standard error
// before the process ends, which the goldens of this program do not show: the
// worker's handlers alone look at these signals here. (They chain to a
// sanitizer's handler where one is installed.)
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}
extern "C" const char* __tsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
}

namespace {

using test_runner::TestDescriptor;

void passes() {}

void fails() {
    std::cout << "checking the sum\n";
    TR_ASSERT_EQ(1 + 1, 3);
}

void sleeps() {
    const char* value = std::getenv("SUPERVISED_SLOW_MS");
    const long ms = value != nullptr ? std::strtol(value, nullptr, 10) : 300;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A page that may not be touched: a wild pointer that no sanitizer checks
// before the write (UndefinedBehaviorSanitizer stops a null one itself).
void segfaults() {
    std::cout << "about to write through a wild pointer\n";
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

void aborts() {
    std::cout << "about to abort\n";
    std::abort();
}

void calls_exit() {
    std::cout << "about to call exit(3)\n";
    std::exit(3);
}

void calls_underscore_exit() {
    std::cout << "about to call _Exit(4)\n";
    std::_Exit(4);
}

void cannot_throw() noexcept {
    test_runner::fail("failed where nothing may be thrown");
}

void throws_in_noexcept() {
    std::cout << "about to fail in a noexcept function\n";
    cannot_throw();
}

volatile bool stop_recursing = false;

int recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (stop_recursing)
        return 0;
    return recurse(depth + 1) + frame[0];
}

void overflows_its_stack() {
    std::cout << "about to recurse without end\n";
    std::cout << recurse(0) << "\n";
}

void is_killed() {
    std::cout << "about to be killed\n";
    (void)kill(getpid(), SIGKILL);
    std::this_thread::sleep_for(std::chrono::seconds(10));
}

void hangs() {
    std::cout << "waiting for what never comes\n";
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

const TestDescriptor TESTS[] = {
    listed_test("crash::aborts", aborts),
    listed_test("crash::calls_exit", calls_exit),
    listed_test("crash::calls_underscore_exit", calls_underscore_exit),
    listed_test("crash::hangs", hangs),
    listed_test("crash::is_killed", is_killed),
    listed_test("crash::overflows_its_stack", overflows_its_stack),
    listed_test("crash::segfaults", segfaults),
    listed_test("crash::throws_in_noexcept", throws_in_noexcept),
    listed_test("plain::fails", fails),
    listed_test("plain::passes", passes),
    listed_test("slow::first", sleeps),
    listed_test("slow::second", sleeps),
};

}  // namespace

int main(int argc, char** argv) {
    return test_runner::test_main_static(argc, argv, TESTS);
}
