// A program built on the runner whose tests fail in the ways that backtraces are about: a check
// in a helper of the test, fail() called by the test, an exception (no backtrace), and a failure
// that ends the process.
//
// The functions keep their own frames in every build (no inlining, cloning or jumps in place of
// calls), so that backtraces do not depend on the optimiser. The goldens name their lines.
#include <iostream>
#include <stdexcept>
#include <vector>

#include "listed_test.hpp"
#include "test_runner/test_runner.hpp"

#if defined(__clang__)
#define KEEP_FRAME [[gnu::noinline]]
#else
#define KEEP_FRAME [[gnu::noipa]]
#endif

namespace checks {

KEEP_FRAME void check_total(const std::vector<int>& parts, int total) {
    int sum = 0;
    for (const int part : parts)
        sum += part;
    TR_ASSERT_EQ(sum, total);
}

KEEP_FRAME void in_a_helper() {
    check_total({1, 2}, 4);
    std::cout << "not reached\n";
}

KEEP_FRAME void calls_fail() {
    std::cout << "before the failure\n";
    test_runner::fail("the test gave up");
}

}  // namespace checks

namespace escapes {

KEEP_FRAME void runtime_error() {
    throw std::runtime_error("no stack for this one");
}

}  // namespace escapes

namespace fatal {

KEEP_FRAME void cannot_throw() noexcept {
    test_runner::fail("failed where nothing may be thrown");
}

KEEP_FRAME void fail_in_noexcept() {
    std::cout << "about to fail in a noexcept function\n";
    cannot_throw();
    std::cout << "not reached\n";
}

}  // namespace fatal

namespace {

const test_runner::TestDescriptor TESTS[] = {
    listed_test("checks::calls_fail", checks::calls_fail),
    listed_test("checks::in_a_helper", checks::in_a_helper),
    listed_test("escapes::runtime_error", escapes::runtime_error),
    listed_test("fatal::fail_in_noexcept", fatal::fail_in_noexcept),
};

}  // namespace

int main(int argc, char** argv) {
    return test_runner::test_main_static(argc, argv, TESTS);
}
