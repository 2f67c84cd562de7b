// Every kind of test that the GoogleTest face shows, for its goldens and for
// the tests that read its outputs as IDE tools do: a suite, a fixture, a table
// whose labels are no GoogleTest names (two of them made alike), every way of
// failing, a skip, an ignored test, a test outside any suite, and tests that
// end the process (run only under supervision; the suite "crash").
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string_view>

#include "test_runner/test_runner.hpp"

namespace shapes {
TR_SUITE(shapes)

TR_TEST(passes) {
    std::cout << "nothing to see\n";
}

TR_TEST(fails_an_assertion) {
    std::cout << "adding up\n";
    TR_ASSERT_EQ(1 + 1, 3);
}

TR_TEST(fails_two_checks) {
    TR_CHECK_EQ(2 * 2, 5);
    std::cout << "goes on after the first\n";
    TR_CHECK(std::string_view("abc").empty(), "no text expected");
}

TR_TEST(throws) {
    throw std::runtime_error("disk full");
}

TR_TEST(skips_itself) {
    test_runner::skip("no network here");
}

TR_TEST(waits_for_a_server, test_runner::ignored("needs a server")) {}

TR_TEST(must_fail, test_runner::should_panic()) {
    test_runner::fail("as it should");
}

TR_TEST(must_fail_but_passes, test_runner::should_panic()) {}

struct Stock {
    int pens = 3;
};

TR_TEST_F(Stock, counts_pens) {
    TR_ASSERT_EQ(pens, 4);
}

struct Label {
    std::string_view name;
    int size;
};
constexpr Label LABELS[] = {{"short", 5}, {"with spaces", 11}, {"a-b", 3}, {"a b", 3}};

TR_TEST_CASES(measures, LABELS, const Label& row) {
    TR_ASSERT_EQ(static_cast<int>(row.name.size()), row.size);
}

}  // namespace shapes

namespace crash {
TR_SUITE(crash)

TR_TEST(aborts) {
    std::cout << "about to abort\n";
    std::abort();
}

}  // namespace crash

TR_TEST(outside_any_suite) {}
