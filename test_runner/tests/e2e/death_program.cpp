// A program built on the runner whose tests check that statements end their
// process: by a signal, with an exit status, with a message on standard error;
// and checks that fail: a statement that lives, another message, another
// status, one that never ends.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "listed_test.hpp"
#include "test_runner/test_runner.hpp"

// The sanitizers' own reports of a fatal signal would come on standard error:
// the goldens here show what the program itself writes there.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "handle_abort=0";
}

namespace {

using test_runner::TestDescriptor;

void fail_on(const char* input) {
    if (*input == '\0') {
        std::cerr << "fatal: empty input\n";
        std::exit(2);
    }
}

void dies() {
    std::cout << "before the check, in both processes\n";
    TR_CHECK_DEATH(std::abort(), "");
    TR_ASSERT_DEATH(fail_on(""), "empty input");
    std::cout << "after the checks, here only\n";
}

void exits() {
    TR_CHECK_EXIT(std::exit(3), test_runner::exited_with(3), "");
    TR_CHECK_EXIT(::raise(SIGTERM), test_runner::killed_by(SIGTERM), "");
    TR_CHECK_EXIT(fail_on(""), test_runner::exited_with(2), "^fatal: empty input\n$");
}

void lives() {
    TR_CHECK_DEATH(fail_on("text"), "empty input");
}

void says_something_else() {
    TR_CHECK_DEATH(fail_on(""), "missing file", "the loader's message");
}

void exits_otherwise() {
    TR_ASSERT_EXIT(fail_on(""), test_runner::exited_with(3), "") << "status of fail_on";
    std::cout << "not reached\n";
}

void wait_forever() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void never_ends() {
    TR_CHECK_DEATH(wait_forever(), "");
}

void bad_pattern() {
    TR_CHECK_DEATH(std::abort(), "(unclosed");
}

const TestDescriptor TESTS[] = {
    listed_test("fails::bad_pattern", bad_pattern),
    listed_test("fails::exits_otherwise", exits_otherwise),
    listed_test("fails::lives", lives),
    listed_test("fails::never_ends", never_ends),
    listed_test("fails::says_something_else", says_something_else),
    listed_test("holds::dies", dies),
    listed_test("holds::exits", exits),
};

}  // namespace

int main(int argc, char** argv) {
    return test_runner::test_main_static(argc, argv, TESTS);
}
