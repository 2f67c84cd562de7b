// A program built on the runner whose tests pass or fail by their try: one
// passes on its second try, one never passes, one always does, one fails on its
// third run; for supervised runs, one that crashes and one that hangs on their
// first try only; and an ignored test and one that skips itself, which no try
// changes.
//
// Settings of the program itself:
//   RETRY_MARK_DIR  where the tests that crash or hang once leave a mark of
//                   their first try, which a later worker process finds (unset:
//                   they crash or hang every time)
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "first_try_mark.hpp"
#include "listed_test.hpp"
#include "test_runner/test_runner.hpp"

namespace {

using test_runner::TestDescriptor;

std::atomic<int> second_try_calls{0};
std::atomic<int> every_try_calls{0};
std::atomic<int> third_run_calls{0};

void always_passes() {
    std::cout << "all is well\n";
}

void passes_on_second_try() {
    const int call = ++second_try_calls;
    std::cout << "try " << call << " of passes_on_second_try\n";
    TR_ASSERT(call >= 2, "not on the first try");
}

void fails_every_try() {
    const int call = ++every_try_calls;
    std::cout << "try " << call << " of fails_every_try\n";
    TR_ASSERT_EQ(call, 0);
}

void fails_on_third_run() {
    const int call = ++third_run_calls;
    TR_ASSERT(call != 3, "the third run went wrong");
}

bool first_try(const char* mark) {
    return ::first_try("RETRY_MARK_DIR", mark);
}

void crashes_on_first_try() {
    if (first_try("crashes")) {
        std::cout << "about to abort\n";
        std::abort();
    }
    std::cout << "no crash this time\n";
}

void hangs_on_first_try() {
    if (first_try("hangs")) {
        std::cout << "waiting for what never comes\n";
        for (;;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::cout << "done at once this time\n";
}

void skips_itself() {
    test_runner::skip("no network here");
}

TestDescriptor ignored_test(std::string_view name, void (*fn)(), const char* reason) {
    TestDescriptor desc = listed_test(name, fn);
    desc.ignore = true;
    desc.ignore_message = reason;
    return desc;
}

const TestDescriptor TESTS[] = {
    listed_test("once::crashes_on_first_try", crashes_on_first_try),
    listed_test("once::hangs_on_first_try", hangs_on_first_try),
    listed_test("repeat::fails_on_third_run", fails_on_third_run),
    listed_test("retry::always_passes", always_passes),
    listed_test("retry::fails_every_try", fails_every_try),
    listed_test("retry::passes_on_second_try", passes_on_second_try),
    ignored_test("skip::ignored_for_now", fails_every_try, "flaky on weekends"),
    listed_test("skip::skips_itself", skips_itself),
};

}  // namespace

int main(int argc, char** argv) {
    return test_runner::test_main_static(argc, argv, TESTS);
}
