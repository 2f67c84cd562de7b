// A checkout and its tests: a GoogleTest suite moved to the runner, gMock and
// all. Suites named at each test and interleaved, a fixture, a typed fixture,
// a suite fixture and a program fixture, gMock's mocks and matchers, the
// checks that GoogleTest users know, and properties for the CI document.
// Seven tests fail on purpose: each comment above one of them names its fault.
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_runner/gmock.hpp"
#include "test_runner/test_runner.hpp"
#include "test_runner/typed_tests.hpp"

namespace shop {

// Where prices come from: a service in production, a mock in the tests.
class PriceList {
public:
    virtual ~PriceList() = default;
    virtual long price_of(std::string item) const = 0;
    virtual void reserve(std::string item, int count) = 0;
};

// A basket of items, priced when it is paid.
class Checkout {
public:
    explicit Checkout(PriceList& prices) : prices_(prices) {}

    void add(const std::string& item, int count = 1) { items_[item] += count; }

    // The total in cents; reserves what it sells.
    long pay() {
        long total = 0;
        for (const auto& [item, count] : items_) {
            total += prices_.price_of(item) * count;
            prices_.reserve(item, count);
        }
        return total;
    }

    std::vector<std::string> receipt() const {
        std::vector<std::string> lines;
        for (const auto& [item, count] : items_)
            lines.push_back(std::to_string(count) + " x " + item);
        return lines;
    }

private:
    PriceList& prices_;
    std::map<std::string, int> items_;
};

// "12.50" for 1250 cents.
std::string euros(long cents) {
    const std::string rest = std::to_string(cents % 100);
    return std::to_string(cents / 100) + "." + (rest.size() == 1 ? "0" : "") + rest;
}

// The value-added tax of an amount, rounded to the nearest cent.
template <class Amount>
Amount tax_of(Amount amount, double rate) {
    return static_cast<Amount>(std::round(static_cast<double>(amount) * rate));
}

bool in_range(long value, long low, long high) {
    return low <= value && value <= high;
}

// A negative count is a bug of the caller: the checkout stops the program.
void check_count(int count) {
    if (count < 0) {
        std::cerr << "negative count " << count << "\n";
        std::abort();
    }
}

// Ends the program with the till's closing code.
[[noreturn]] void close_till(int code) {
    std::cerr << "closing the till\n";
    std::exit(code);
}

class MockPriceList : public PriceList {
public:
    MOCK_METHOD(long, price_of, (std::string item), (const, override));
    MOCK_METHOD(void, reserve, (std::string item, int count), (override));
};

// Set up once for the whole run: the rates of every test (GoogleTest's
// Environment).
struct TaxRates {
    double standard = 0.19;
    double reduced = 0.07;
};
TR_PROGRAM_FIXTURE(TaxRates);

// Set up once for the suite `catalogue`, before its first test, and torn
// down after its last (GoogleTest's SetUpTestSuite and TearDownTestSuite).
struct Catalogue {
    Catalogue() : items{{"pens", 250}, {"paper", 499}, {"ink", 1299}} {}

    // The catalogue's own spelling of an item named in any case; null when it
    // has no such item.
    const char* spelling_of(const std::string& item) const {
        for (const auto& [name, price] : items) {
            if (name.size() == item.size() &&
                std::equal(name.begin(), name.end(), item.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                }))
                return name.c_str();
        }
        return nullptr;
    }

    std::map<std::string, long> items;
};
TR_SUITE_FIXTURE(catalogue, Catalogue);

// The suite fixture of `warehouse` cannot be set up: its tests fail with its
// failure, and neither of them runs.
struct Warehouse {
    Warehouse() { throw std::runtime_error("the warehouse database is not reachable"); }
};
TR_SUITE_FIXTURE(warehouse, Warehouse);

}  // namespace shop

using namespace shop;
using testing::Return;

// Suites named at each test, in any order, as TEST(Suite, Name) names them.
TR_SUITE_TEST(checkout, totals_the_basket) {
    MockPriceList prices;
    EXPECT_CALL(prices, price_of("pens")).WillOnce(Return(250));
    EXPECT_CALL(prices, price_of("paper")).WillOnce(Return(499));
    EXPECT_CALL(prices, reserve).Times(2);
    Checkout checkout(prices);
    checkout.add("pens", 2);
    checkout.add("paper");
    const long total = checkout.pay();
    TR_CHECK_EQ(total, 999);
    TR_CHECK_STREQ(euros(total).c_str(), "9.99");
    test_runner::record_property("total", total);
}

TR_SUITE_TEST(receipt, lists_each_item_once) {
    MockPriceList prices;
    Checkout checkout(prices);
    checkout.add("pens");
    checkout.add("pens");
    TR_CHECK_THAT(checkout.receipt(), testing::ElementsAre("2 x pens"));
}

// Fails on purpose: pay() reserves each item with its count, not one by one.
TR_SUITE_TEST(checkout, reserves_what_it_sells) {
    MockPriceList prices;
    ON_CALL(prices, price_of).WillByDefault(Return(250));
    EXPECT_CALL(prices, price_of).Times(testing::AnyNumber());
    EXPECT_CALL(prices, reserve("pens", 1)).Times(3);
    Checkout checkout(prices);
    checkout.add("pens", 3);
    (void)checkout.pay();
}

// Fails on purpose: the receipt lists items in the order of their names.
TR_SUITE_TEST(receipt, keeps_the_order_of_adding) {
    MockPriceList prices;
    Checkout checkout(prices);
    checkout.add("paper");
    checkout.add("ink");
    TR_CHECK_THAT(checkout.receipt(), testing::ElementsAre("1 x paper", "1 x ink"));
    TR_CHECK_THAT(checkout.receipt(), testing::Contains(testing::HasSubstr("paper")));
}

// A fixture whose name is the suite, as TEST_F(CheckoutTest, Name) has it.
struct CheckoutTest {
    testing::NiceMock<MockPriceList> prices;
    Checkout checkout{prices};
};

TR_SUITE_TEST_F(CheckoutTest, an_empty_basket_costs_nothing) {
    EXPECT_CALL(prices, price_of).Times(0);
    TR_CHECK_EQ(checkout.pay(), 0);
    TR_CHECK(!test_runner::has_failure());
}

// Fails on purpose: the price list gives prices in cents, the test expects
// euros; and a failure the test adds itself.
TR_SUITE_TEST_F(CheckoutTest, prices_in_range) {
    ON_CALL(prices, price_of("ink")).WillByDefault(Return(1299));
    checkout.add("ink");
    const long total = checkout.pay();
    TR_CHECK_PRED3(in_range, total, 1, 100);
    if (test_runner::has_failure())
        test_runner::add_failure("prices look like cents: " + euros(total) + " EUR");
}

// A typed fixture, as TYPED_TEST_SUITE(AmountTest, Amounts) makes one.
template <class Amount>
struct AmountTest {
    const TaxRates& rates = test_runner::shared_fixture<TaxRates>();
    Amount amount = 1000;
};

using Amounts = test_runner::types<std::int32_t, std::int64_t, double>;

TR_SUITE_TYPED_TEST_F(AmountTest, adds_the_standard_tax, TypeParam, Amounts) {
    TR_CHECK_EQ(this->amount + tax_of(this->amount, this->rates.standard), TypeParam(1190));
}

// Fails on purpose for the integer types: a third of 10.00 EUR is no whole
// number of cents. In double, three thirds come back within 4 ULPs.
TR_SUITE_TYPED_TEST_F(AmountTest, splits_in_three, TypeParam, Amounts) {
    const TypeParam third = this->amount / 3;
    TR_CHECK_DOUBLE_EQ(static_cast<double>(third * 3), static_cast<double>(this->amount));
}

// The tests of the suite fixture share one Catalogue.
TR_SUITE_TEST(catalogue, knows_every_item) {
    const Catalogue& catalogue = test_runner::shared_fixture<Catalogue>();
    TR_CHECK_THAT(catalogue.items, testing::SizeIs(3));
    test_runner::record_property("items", catalogue.items.size());
}

TR_SUITE_TEST(catalogue, finds_items_in_any_case) {
    const Catalogue& catalogue = test_runner::shared_fixture<Catalogue>();
    TR_CHECK_STREQ(catalogue.spelling_of("PENS"), "pens");
    TR_CHECK_STRCASEEQ(catalogue.spelling_of("Paper"), "PAPER");
    TR_CHECK_STRNE(catalogue.spelling_of("ink"), "INK");
    TR_CHECK_STREQ(catalogue.spelling_of("rubber"), nullptr);
}

// Fail on purpose: their suite fixture, Warehouse, cannot be set up; their
// bodies do not run.
TR_SUITE_TEST(warehouse, ships_an_order) {}

TR_SUITE_TEST(warehouse, counts_the_stock) {}

// Statements that end the program, each in a process of its own (GoogleTest's
// EXPECT_DEATH and EXPECT_EXIT). The last check fails on purpose: a count of 1
// is fine, and the statement comes back.
TR_SUITE_TEST(checkout, stops_on_a_negative_count) {
    TR_CHECK_DEATH(check_count(-2), "negative count -2");
    TR_CHECK_EXIT(check_count(-1), test_runner::killed_by(SIGABRT), "negative count");
    TR_CHECK_EXIT(close_till(4), test_runner::exited_with(4), "closing");
    TR_CHECK_DEATH(check_count(1), "negative count");
}
