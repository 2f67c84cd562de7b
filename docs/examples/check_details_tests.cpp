// Checks that let the test go on, messages after checks, context notes,
// differences of long values, and checks on threads of a test: the guide
// shows what each prints. Every test but one fails on purpose.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "test_runner/helper_thread.hpp"
#include "test_runner/test_runner.hpp"

namespace {

struct Row {
    std::string text;
    int expected;
};

int parse_number(const std::string& text) {
    int value = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            value = value * 10 + (c - '0');
    }
    return value;
}

std::string render_config(int port) {
    return "[server]\nhost = example.org\nport = " + std::to_string(port) +
           "\nlog = on\n\n[client]\nretries = 3\n";
}

}  // namespace

// Every row is checked, and the test fails at the end.
TR_TEST(parses_every_row) {
    const std::vector<Row> rows = {{"12", 12}, {"-4", -4}, {"7", 7}, {"x1", 0}};
    for (std::size_t i = 0; i < rows.size(); ++i)
        TR_CHECK_EQ(parse_number(rows[i].text), rows[i].expected) << "row " << i;
}

TR_TEST(notes_say_where) {
    const std::vector<Row> rows = {{"12", 12}, {"-4", -4}};
    for (const Row& row : rows) {
        TR_CONTEXT("row " + row.text);
        const int parsed = parse_number(row.text);
        TR_CAPTURE(parsed);
        TR_ASSERT_EQ(parsed, row.expected, "parsed as written");
    }
}

TR_TEST(config_lines_differ) {
    TR_CHECK_EQ(render_config(8080), render_config(80));
}

TR_TEST(long_lists_name_their_first_difference) {
    const std::vector<int> squares = {0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100};
    TR_CHECK_EQ(squares, {0, 1, 4, 9, 16, 25, 36, 48, 64, 81, 100});
    const std::map<std::string, int> stock = {{"paper", 10}, {"pencils", 4}, {"pens", 3}};
    TR_CHECK_EQ(stock, (std::map<std::string, int>{{"paper", 10}, {"pencils", 4}, {"pens", 2}}));
}

TR_TEST(standard_values) {
    using namespace std::chrono_literals;
    TR_CHECK_EQ(std::make_tuple(1, "one", 1.5), std::make_tuple(1, "one", 2.5));
    TR_CHECK_EQ((std::variant<int, std::string>{"ten"}), (std::variant<int, std::string>{10}));
    TR_CHECK_EQ(std::chrono::milliseconds{250}, 3s);
    TR_CHECK_EQ(std::filesystem::path("data/rows.csv"), std::filesystem::path("data/row.csv"));
}

// Checks on a helper thread count for the test.
TR_TEST(checks_on_a_helper_thread) {
    test_runner::HelperThread helper([] {
        std::cout << "the helper starts\n";
        TR_CHECK_EQ(parse_number("21"), 12);
        TR_ASSERT_EQ(parse_number("3"), 4);
        std::cout << "not reached\n";
    });
    helper.join();
    std::cout << "the test goes on\n";
}

// A plain std::thread belongs to no test.
TR_TEST(checks_on_a_plain_thread) {
    std::thread worker([] { TR_CHECK_EQ(parse_number("5"), 6); });
    worker.join();
}

// Passes: the message after a check is evaluated only when the check fails.
TR_TEST(messages_cost_nothing_when_checks_hold) {
    int evaluated = 0;
    TR_ASSERT_EQ(parse_number("1"), 1) << "evaluated " << ++evaluated;
    TR_CHECK_EQ(evaluated, 0);
}
