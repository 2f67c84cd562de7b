// Every check of the runner failing once, and the other ways a test fails, all
// on purpose: the guide shows what each failure prints.
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "test_runner/test_runner.hpp"

namespace shop {

struct Price {
    long cents = 0;
    bool operator==(const Price&) const = default;
};

// Found by argument-dependent lookup: failed checks show a Price this way.
std::string debug_text(const Price& price) {
    const long cents = price.cents % 100;
    return std::to_string(price.cents / 100) + (cents < 10 ? ".0" : ".") + std::to_string(cents) +
           " EUR";
}

enum class Size { small, large };

// Without a debug_text, operator<< serves.
std::ostream& operator<<(std::ostream& out, Size size) {
    return out << (size == Size::small ? "small" : "large");
}

// A port number or the reason why there is none, with the members of
// std::expected that TR_EXPECT_OK and TR_EXPECT_ERR use.
class PortResult {
public:
    static PortResult port(int value) { return PortResult(value, {}); }
    static PortResult failure(std::string reason) { return PortResult(0, std::move(reason)); }

    bool has_value() const { return !error_; }
    int operator*() const { return value_; }
    const std::string& error() const { return *error_; }

private:
    PortResult(int value, std::optional<std::string> error)
        : value_(value), error_(std::move(error)) {}

    int value_;
    std::optional<std::string> error_;
};

PortResult parse_port(std::string_view text) {
    if (text == "http")
        return PortResult::failure("not a number: \"http\"");
    return PortResult::port(80);
}

}  // namespace shop

TR_TEST(assert_a_condition) {
    const std::vector<int> queue = {7};
    TR_ASSERT(queue.empty());
}

TR_TEST(assert_with_a_message) {
    const int retries = 4;
    TR_ASSERT(retries < 3, "gave up too late");
}

TR_TEST(equal_lists) {
    const std::vector<std::string> words = {"one", "two"};
    TR_ASSERT_EQ(words, {"one", "three"});
}

TR_TEST(equal_maps_and_optionals) {
    const std::map<std::string, int> stock = {{"pens", 3}};
    const std::optional<int> found;
    TR_ASSERT_EQ(found, 3, "looked up in " + test_runner::debug_text(stock));
}

TR_TEST(not_equal) {
    TR_ASSERT_NE(shop::Price{250}, shop::Price{250});
}

TR_TEST(ordering) {
    TR_ASSERT_LT(shop::Size::large, shop::Size::small);
}

// Passes: integers compare as numbers, whatever their types, so an unsigned 0
// is greater than -1 (the built-in > says it is not).
TR_TEST(signed_and_unsigned) {
    const std::size_t count = 0;
    TR_ASSERT_GT(count, -1);
}

TR_TEST(nearness) {
    TR_ASSERT_NEAR(0.1 + 0.2, 0.4, 1e-9);
}

TR_TEST(throws_nothing) {
    TR_ASSERT_THROWS(std::stoi("12"), std::invalid_argument);
}

TR_TEST(throws_another_exception) {
    TR_ASSERT_THROWS(std::stoi("twelve"), std::out_of_range, "the parser's limits");
}

TR_TEST(expect_a_value) {
    const int port = TR_EXPECT_OK(shop::parse_port("http"), "port of http");
    TR_ASSERT_EQ(port, 80);
}

TR_TEST(expect_an_error) {
    const std::string reason = TR_EXPECT_ERR(shop::parse_port("80"), "port of 80");
    TR_ASSERT_NE(reason, "");
}

TR_TEST(fail_directly) {
    test_runner::fail("no route to the warehouse");
}

TR_TEST(exception_escapes) {
    throw std::runtime_error("disk full");
}

TR_TEST(should_fail_but_passes, test_runner::should_panic()) {}

TR_TEST(should_fail_otherwise, test_runner::should_panic("timed out")) {
    test_runner::fail("connection refused");
}

namespace {

void expect_total(const std::vector<int>& parts, int total) {
    int sum = 0;
    for (const int part : parts)
        sum += part;
    TR_ASSERT_EQ(sum, total);
}

}  // namespace

// With TEST_RUNNER_BACKTRACE=1 the failure shows the helper and the test.
TR_TEST(check_in_a_helper) {
    expect_total({1, 2}, 4);
}
