// A program built on the runner whose tests show what checks write: non-fatal
// checks, messages streamed after checks, context notes, diffs and the first
// differences of sequences, values of the standard library, checks on threads
// that a test starts, and fatal checks where nothing may be thrown.
//
// Its goldens keep the places of failures: they show that a test that failed
// checks fails at the first of them. Editing this file moves them; regenerate.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "listed_test.hpp"
#include "test_runner/helper_thread.hpp"
#include "test_runner/test_runner.hpp"

namespace {

void nothing() {}
void throws_runtime_error() {
    throw std::runtime_error("bad row");
}

}  // namespace

namespace nonfatal {

void every_check_fails() {
    std::cout << "before the checks\n";
    TR_CHECK(1 + 1 == 3);
    TR_CHECK(false, "with a message");
    TR_CHECK_EQ(std::string("left"), "right");
    TR_CHECK_NE(2, 2, "must differ");
    TR_CHECK_LT(2, 1);
    TR_CHECK_LE(2, 1);
    TR_CHECK_GT(1, 2);
    TR_CHECK_GE(1, 2);
    TR_CHECK_NEAR(0.1 + 0.2, 0.4, 1e-9);
    TR_CHECK_THROWS(nothing(), std::runtime_error);
    TR_CHECK_THROWS(throws_runtime_error(), std::out_of_range, "the parser's limits");
    std::cout << "after the checks\n";
}

void every_check_holds() {
    TR_CHECK(true);
    TR_CHECK_EQ(std::size_t{1}, 1);
    TR_CHECK_NE(1, 2);
    TR_CHECK_LT(1, 2);
    TR_CHECK_LE(2, 2);
    TR_CHECK_GT(2, 1);
    TR_CHECK_GE(2, 2);
    TR_CHECK_NEAR(1.0, 1.05, 0.1);
    TR_CHECK_THROWS(throws_runtime_error(), std::exception);
}

void one_check_fails() {
    TR_CHECK_EQ(1, 2);
}

// The earlier check's text stays; the assertion ends the test as it always did.
void then_an_assertion_fails() {
    TR_CHECK_EQ(1, 2);
    TR_ASSERT(false, "the assertion");
    std::cout << "not reached\n";
}

void then_an_exception_escapes() {
    TR_CHECK_EQ(1, 2);
    throw std::runtime_error("escaped");
}

void then_it_returns_early() {
    for (int i = 0; i < 3; ++i) {
        TR_CHECK_LT(i, 1);
        if (i == 2)
            return;
    }
}

}  // namespace nonfatal

namespace streamed {

int evaluations = 0;

int counted(int value) {
    ++evaluations;
    return value;
}

void after_every_kind_of_check() {
    const std::vector<int> row = {1, 2};
    for (int i = 0; i < 2; ++i)
        TR_CHECK_EQ(row[static_cast<std::size_t>(i)], 2) << "row " << i;
    TR_CHECK(row.empty()) << "values: " << row << ", " << 2.5 << ", " << true << ", " << 'c';
    TR_CHECK_NE(row.size(), 2u, "the argument") << "then the streamed text";
    TR_CHECK_THROWS(nothing(), std::exception) << "streamed";
    TR_ASSERT_NEAR(1.0, 2.0, 0.5) << "fatal, streamed";
}

// Nothing streamed after a check that holds is evaluated.
void not_evaluated_when_the_check_holds() {
    evaluations = 0;
    TR_CHECK_EQ(1, 1) << counted(1);
    TR_ASSERT(true) << counted(2);
    TR_CHECK_THROWS(throws_runtime_error(), std::runtime_error) << counted(3);
    TR_ASSERT_EQ(evaluations, 0);
    TR_CHECK_EQ(1, 2) << counted(4);
    TR_ASSERT_EQ(evaluations, 1);
}

}  // namespace streamed

namespace context {

struct Row {
    std::string name;
    int width;
};

void notes_on_failed_checks() {
    const std::vector<Row> rows = {{"narrow", 2}, {"wide", 30}};
    TR_CONTEXT("reading rows.csv");
    for (const Row& row : rows) {
        TR_CONTEXT("row " + row.name);
        int limit = 10;
        TR_CAPTURE(limit);
        TR_CAPTURE(row.width * 2);
        limit = 20;
        TR_CHECK_LT(row.width, limit);
    }
    TR_CHECK(rows.empty());
}

void notes_on_an_assertion() {
    TR_CONTEXT("outer");
    { TR_CONTEXT("ended before the failure"); }
    const std::string name = "inner";
    TR_CAPTURE(name);
    TR_ASSERT_EQ(name, "outer");
}

void notes_on_an_escaping_exception() {
    TR_CONTEXT("outside the block");
    try {
        TR_CONTEXT("caught before the escape");
        throw std::runtime_error("caught");
    } catch (const std::runtime_error&) {
    }
    {
        TR_CONTEXT("where it was thrown");
        throw std::runtime_error("escaped with its notes");
    }
}

}  // namespace context

namespace diff {

void multiline_texts() {
    const std::string expected =
        "[server]\nhost = example.org\nport = 80\nname = main\nlog = on\n"
        "\n[client]\nretries = 3\ntimeout = 5\n";
    const std::string actual =
        "[server]\nhost = example.org\nport = 8080\nname = main\nlog = on\n"
        "\n[client]\nretries = 3\ntimeout = 5\nverbose = yes\n";
    TR_CHECK_EQ(actual, expected);
}

void line_breaks_and_control_characters() {
    TR_CHECK_EQ(std::string("one\r\ntwo"), "one\ntwo\n");
    TR_CHECK_EQ(std::string("one line"), "one line\n");
}

void one_line_texts_have_no_diff() {
    TR_CHECK_EQ(std::string("a rather long line of text that goes on and on, left"),
                "a rather long line of text that goes on and on, right");
}

// Hundreds of lines, a difference every tenth: the diff is cut short.
void long_texts() {
    std::string left;
    std::string right;
    for (int i = 0; i < 400; ++i) {
        left += std::to_string(i) + "\n";
        right += std::to_string(i) + (i % 10 == 7 ? "!" : "") + "\n";
    }
    TR_CHECK_EQ(left, right);
}

// No line in common: lining them up would take too long.
void texts_with_no_line_in_common() {
    std::string left;
    std::string right;
    for (int i = 0; i < 600; ++i) {
        left += "a" + std::to_string(i) + "\n";
        right += "b" + std::to_string(i) + "\n";
    }
    TR_CHECK_EQ(left, right);
}

void long_sequences() {
    const std::vector<int> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    TR_CHECK_EQ(values, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 13, 14, 15});
    TR_CHECK_EQ(values, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    // Short ones are compared at a glance.
    TR_CHECK_EQ(std::vector<int>{1, 2}, {1, 3});
}

void long_maps() {
    const std::map<std::string, int> stock = {
        {"paper", 10}, {"pencils", 4}, {"pens", 3}, {"rulers", 2}};
    TR_CHECK_EQ(stock, (std::map<std::string, int>{
                           {"paper", 10}, {"pencils", 5}, {"pens", 3}, {"rulers", 2}}));
    TR_CHECK_EQ(stock, (std::map<std::string, int>{
                           {"paper", 10}, {"pencils", 4}, {"pens", 3}, {"scissors", 2}}));
    const std::unordered_map<std::string, int> hashed(stock.begin(), stock.end());
    TR_CHECK_EQ(hashed,
                (std::unordered_map<std::string, int>{{"paper", 10}, {"pencils", 4}, {"pens", 3}}));
}

}  // namespace diff

namespace printing {

enum class Colour { red, green };

void values_of_the_standard_library() {
    using namespace std::chrono_literals;
    TR_CHECK_EQ(std::make_tuple(1, std::string("a"), 2.5),
                std::make_tuple(1, std::string("b"), 2.5));
    TR_CHECK_EQ(std::make_pair(std::string("pens"), 3), std::make_pair(std::string("pens"), 4));
    TR_CHECK_EQ((std::variant<int, std::string>{"text"}), (std::variant<int, std::string>{7}));
    TR_CHECK_EQ((std::variant<std::monostate, int>{}), (std::variant<std::monostate, int>{3}));
    TR_CHECK_EQ(250ms, 3s);
    TR_CHECK_EQ(std::chrono::microseconds{10}, std::chrono::nanoseconds{10});
    TR_CHECK_EQ(std::chrono::minutes{2}, std::chrono::hours{1});
    TR_CHECK_EQ(std::chrono::duration<double>{2.5},
                std::chrono::duration<int, std::ratio<1, 3>>{1});
    TR_CHECK_EQ(std::filesystem::path("dir/file \"1\".txt"), std::filesystem::path("dir/file.txt"));
    TR_CHECK_EQ((std::vector<std::optional<std::tuple<int, Colour>>>{std::tuple{1, Colour::red}}),
                (std::vector<std::optional<std::tuple<int, Colour>>>{std::nullopt}));
}

}  // namespace printing

namespace threads {

// The helper's checks count for the test; its output joins the test's when it
// is joined.
void on_a_helper_thread() {
    std::cout << "before the helper\n";
    test_runner::HelperThread helper([] {
        std::cout << "from the helper\n";
        TR_CHECK_EQ(1, 2);
        TR_ASSERT_EQ(3, 4);
        std::cout << "not reached\n";
    });
    helper.join();
    std::cout << "after the helper\n";
}

void exception_on_a_helper_thread() {
    test_runner::HelperThread helper([] { throw std::runtime_error("the helper gave up"); });
}

// A helper that the test does not join is joined when the test fails.
void helper_joined_by_a_failure() {
    test_runner::HelperThread helper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::cout << "the helper ended\n";
    });
    TR_ASSERT(false, "the test failed while its helper ran");
}

// A plain std::thread belongs to no test: its failed checks go straight to
// standard error and count for every test running.
void check_on_a_plain_thread() {
    std::cout << "before the thread\n";
    std::thread([] { TR_CHECK_EQ(1, 2); }).join();
    std::cout << "after the thread\n";
}

// A failed assertion there ends the thread, not the process: the test's output
// and name stay.
void assertion_on_a_plain_thread() {
    std::cout << "before the thread\n";
    std::thread([] {
        TR_ASSERT_EQ(1, 2);
        std::cout << "not reached\n";
    }).join();
    std::cout << "after the thread\n";
}

}  // namespace threads

namespace nothrow {

struct Checked {
    ~Checked() {
        const test_runner::detail::NothrowChecks checks_go_on;
        TR_ASSERT_EQ(1, 2, "in a destructor");
        std::cout << "the destructor went on\n";
    }
};

void fatal_check_in_a_destructor() {
    const Checked checked;
}

}  // namespace nothrow

namespace mends {

// A path iterates to paths: compared item by item, it never ended.
void paths_compare() {
    TR_ASSERT_EQ(std::filesystem::path("a/b"), std::filesystem::path("a/b"));
    TR_ASSERT_EQ((std::vector<std::filesystem::path>{"a", "b"}),
                 (std::vector<std::filesystem::path>{"a", "b"}));
}

// Hashed sets iterate in an order of their own.
void unordered_sets_compare() {
    std::unordered_set<int> left;
    std::unordered_set<int> right;
    for (int i = 0; i < 100; ++i) {
        left.insert(i);
        right.insert(99 - i);
    }
    TR_ASSERT_EQ(left, right);
}

// A type's own operator== decides, members beyond its items included.
struct Tagged {
    std::vector<int> items;
    std::string tag;
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    bool operator==(const Tagged&) const = default;
};

std::string debug_text(const Tagged& value) {
    return value.tag + test_runner::debug_text(value.items);
}

void own_equality_decides() {
    TR_ASSERT_EQ((Tagged{{1, 2}, "first"}), (Tagged{{1, 2}, "second"}));
}

}  // namespace mends

namespace {

const test_runner::TestDescriptor TESTS[] = {
    listed_test("context::notes_on_an_assertion", context::notes_on_an_assertion),
    listed_test("context::notes_on_an_escaping_exception", context::notes_on_an_escaping_exception),
    listed_test("context::notes_on_failed_checks", context::notes_on_failed_checks),
    listed_test("diff::line_breaks_and_control_characters",
                diff::line_breaks_and_control_characters),
    listed_test("diff::long_maps", diff::long_maps),
    listed_test("diff::long_sequences", diff::long_sequences),
    listed_test("diff::long_texts", diff::long_texts),
    listed_test("diff::multiline_texts", diff::multiline_texts),
    listed_test("diff::one_line_texts_have_no_diff", diff::one_line_texts_have_no_diff),
    listed_test("diff::texts_with_no_line_in_common", diff::texts_with_no_line_in_common),
    listed_test("mends::own_equality_decides", mends::own_equality_decides),
    listed_test("mends::paths_compare", mends::paths_compare),
    listed_test("mends::unordered_sets_compare", mends::unordered_sets_compare),
    listed_test("nonfatal::every_check_fails", nonfatal::every_check_fails),
    listed_test("nonfatal::every_check_holds", nonfatal::every_check_holds),
    listed_test("nonfatal::one_check_fails", nonfatal::one_check_fails),
    listed_test("nonfatal::then_an_assertion_fails", nonfatal::then_an_assertion_fails),
    listed_test("nonfatal::then_an_exception_escapes", nonfatal::then_an_exception_escapes),
    listed_test("nonfatal::then_it_returns_early", nonfatal::then_it_returns_early),
    listed_test("nothrow::fatal_check_in_a_destructor", nothrow::fatal_check_in_a_destructor),
    listed_test("printing::values_of_the_standard_library",
                printing::values_of_the_standard_library),
    listed_test("streamed::after_every_kind_of_check", streamed::after_every_kind_of_check),
    listed_test("streamed::not_evaluated_when_the_check_holds",
                streamed::not_evaluated_when_the_check_holds),
    listed_test("threads::assertion_on_a_plain_thread", threads::assertion_on_a_plain_thread),
    listed_test("threads::check_on_a_plain_thread", threads::check_on_a_plain_thread),
    listed_test("threads::exception_on_a_helper_thread", threads::exception_on_a_helper_thread),
    listed_test("threads::helper_joined_by_a_failure", threads::helper_joined_by_a_failure),
    listed_test("threads::on_a_helper_thread", threads::on_a_helper_thread),
};

}  // namespace

int main(int argc, char** argv) {
    return test_runner::test_main_static(argc, argv, TESTS);
}
