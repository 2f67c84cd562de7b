// gMock and GoogleTest's assertions inside the runner's tests. Built twice:
// gmock_program links test_runner::gmock, whose bridge counts every failure
// that GoogleTest reports for the test whose thread raised it, and
// gmock_unbridged_program does not, to show what a test program is without
// it: its tests pass whatever gMock says. Most tests fail on purpose. The
// matchers in the runner's checks come with the bridge, so the program
// without it leaves them out (BRIDGED).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_runner/helper_thread.hpp"
#include "test_runner/test_runner.hpp"
#if BRIDGED
#include "test_runner/gmock.hpp"
#endif

namespace {

class Stock {
public:
    virtual ~Stock() = default;
    virtual int count(std::string item) const = 0;
    virtual void take(std::string item, int amount) = 0;
};

class MockStock : public Stock {
public:
    MOCK_METHOD(int, count, (std::string item), (const, override));
    MOCK_METHOD(void, take, (std::string item, int amount), (override));
};

// Takes what is asked for when there is enough of it.
bool order(Stock& stock, const std::string& item, int amount) {
    if (stock.count(item) < amount)
        return false;
    stock.take(item, amount);
    return true;
}

#if BRIDGED
// No debug text and no operator<<: failures show it as GoogleTest prints it.
struct Crate {
    int bottles = 0;
};
#endif

void asserts_in_a_helper() {
    ASSERT_TRUE(false) << "in the helper";
    std::cout << "never printed\n";
}

}  // namespace

TR_SUITE_TEST(mock, expectations_met) {
    MockStock stock;
    EXPECT_CALL(stock, count("pens")).WillOnce(testing::Return(5));
    EXPECT_CALL(stock, take("pens", 2));
    TR_ASSERT(order(stock, "pens", 2));
}

// Fails: the mock is destroyed at the end of the test with an expectation
// never met.
TR_SUITE_TEST(mock, unmet_expectation) {
    MockStock stock;
    EXPECT_CALL(stock, count("pens")).WillOnce(testing::Return(1));
    EXPECT_CALL(stock, take("pens", 1));
    TR_CHECK(!order(stock, "pens", 2));
}

// Fails: a call that no expectation matches.
TR_SUITE_TEST(mock, unexpected_call) {
    testing::StrictMock<MockStock> stock;
    EXPECT_CALL(stock, count("paper")).WillRepeatedly(testing::Return(3));
    (void)order(stock, "pens", 1);
    std::cout << "the test goes on\n";
}

// Fails: GoogleTest's own assertions, one of them fatal in a helper, which
// returns from the helper alone.
TR_SUITE_TEST(assertions, expect_and_assert) {
    EXPECT_EQ(2 + 2, 5);
    {
        SCOPED_TRACE("the second shelf");
        EXPECT_TRUE(std::string("pens").empty());
    }
    asserts_in_a_helper();
    std::cout << "the test goes on\n";
}

TR_SUITE_TEST(assertions, skipped_by_googletest) {
    GTEST_SKIP() << "no warehouse here";
}

#if BRIDGED
// Fails: gMock's matchers in the runner's checks.
TR_SUITE_TEST(matchers, check_that) {
    const std::vector<std::string> basket = {"pens"};
    TR_CHECK_THAT(basket, testing::ElementsAre("pens", "paper"));
    TR_CHECK_THAT(basket.size(), testing::Eq(2u), "two items");
    const std::map<std::string, int> prices = {{"pens", 250}};
    TR_CHECK_THAT(prices, testing::Contains(testing::Pair("paper", testing::Gt(0))))
        << "paper is sold";
    TR_CHECK_THAT(Crate{12}, testing::Field(&Crate::bottles, testing::Lt(10)));
    TR_ASSERT_THAT(std::string("blue pens"), testing::StartsWith("red"));
    std::cout << "never printed\n";
}

TR_SUITE_TEST(matchers, that_holds) {
    TR_ASSERT_THAT(std::vector<int>{1, 2, 3}, testing::Each(testing::Gt(0)));
    TR_CHECK_THAT(std::string("pens"), testing::HasSubstr("en"));
}
#endif

// Fails: a failure on a helper thread counts for the test; one on a plain
// thread counts for every test running.
TR_SUITE_TEST(threads, helper_and_plain) {
    test_runner::HelperThread helper([] { EXPECT_EQ(1, 2) << "on the helper"; });
    helper.join();
    std::thread([] { EXPECT_EQ(3, 4) << "on a plain thread"; }).join();
}
