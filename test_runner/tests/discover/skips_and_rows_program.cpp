// Tests that skip themselves at run time, a table of cases and an ignored test:
// through TestRunnerDiscover, CTest must show skips as skipped and each row
// as a test of its own.
#include "test_runner/test_runner.hpp"

TR_TEST(passes) {}

TR_TEST(skips_with_a_reason) {
    test_runner::skip("not on this machine");
}

TR_TEST(skips_without_a_reason) {
    test_runner::skip();
}

TR_TEST(ignored_before_it_runs, test_runner::ignored("not now")) {}

constexpr int ROWS[] = {1, 2, 3};

TR_TEST_CASES(row, ROWS, int value) {
    if (value == 2)
        test_runner::skip("row two");
}
