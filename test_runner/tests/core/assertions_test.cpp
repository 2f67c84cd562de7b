/*
 * Checks the TR_ assertion macros by running them inside plain functions and looking at the
 * TestFailure they throw. failure_of turns each run into a text, either the failure message or
 * "<no failure>", and tables pair such functions with the text they must give. A few small result
 * types, with and without a value, feed the macros that unwrap results. The shared counter
 * evaluations, which must be reset before each case, shows how often macro arguments are
 * evaluated. Other tests compare the recorded file, line and column, so the path of this file and
 * the layout of some lines are part of what is tested.
 */
#include "test_runner/assertions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace test_runner {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
// NaN differs from itself, so an equality check of it with itself has to fail.
constexpr double NAN_VALUE = std::numeric_limits<double>::quiet_NaN();

// The failure message of fn, or "<no failure>".
std::string failure_of(void (*fn)()) {
    // Only TestFailure is caught. Any other exception leaves this function and fails the
    // surrounding googletest test.
    try {
        fn();
    } catch (const TestFailure& failure) {
        return failure.message();
    }
    return "<no failure>";
}

// fn is a plain function pointer, so the lambdas in the tables cannot capture; what they share has
// to live at namespace scope. check only labels the row in the output.
struct FailureCase {
    const char* check;
    void (*fn)();
    std::string expected;
};

// EXPECT_EQ lets the loop go on, so one wrong text does not hide the rows after it.
void expect_failures(const std::vector<FailureCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(failure_of(c.fn), c.expected) << c.check;
    }
}

// error() and operator* return references into the object. This matters for temporaries: a macro
// that passed such a reference on would leave the caller with a dangling one, which ExpectOk and
// ExpectErr test for.
struct FakeResult {
    bool ok;
    int value;
    std::string err;
    bool has_value() const { return ok; }
    const std::string& error() const { return err; }
    const int& operator*() const { return value; }
};

// A result of a value that has no debug text.
struct Opaque {};
// When this result succeeds unexpectedly, TR_EXPECT_ERR has no way to print the value and must
// leave out the "with ..." part of its message.
struct OpaqueResult {
    bool ok;
    bool has_value() const { return ok; }
    int error() const { return 7; }
    Opaque operator*() const { return {}; }
};
// Guards the premise of OpaqueResult: if Opaque gained a debug text, the case without one would no
// longer be tested.
static_assert(!debug_formattable<Opaque>);

// Results of nothing: without operator*, and with one of void.
struct StatusResult {
    // With no operator* at all, the macros have to compile without ever naming *result for this
    // type.
    bool ok;
    bool has_value() const { return ok; }
    std::string error() const { return "denied"; }
};
// Here *result compiles but gives void, which can be neither stored nor printed, so this needs
// separate handling from a missing operator*.
struct VoidResult {
    bool ok;
    bool has_value() const { return ok; }
    std::string error() const { return "busy"; }
    void operator*() const {}
};

void nothing() {}
// The quotes and the newline show that the text of an exception is escaped when the failure
// message quotes it.
int throw_runtime_error() {
    throw std::runtime_error("bad \"row\"\n");
}
// Not derived from std::exception, so there is no what() to show and the message gives just the
// type, int.
void throw_int() {
    throw 42;
}
// std::out_of_range derives from std::logic_error, as does std::domain_error. A check for the base
// must accept it and a check for the sibling must not.
void throw_out_of_range() {
    throw std::out_of_range("index 5");
}

// Exact texts, including the spaces that align the values. A message follows the headline after a
// colon, and an empty one counts as none; for a plain condition the message replaces the whole
// text. Doubles are printed with enough digits to tell them apart: 0.1 + 0.2 shows as
// 0.30000000000000004, while 1.0 keeps its ".0".
TEST(Checks, FailureTexts) {
    expect_failures({
        {"EQ", [] { TR_ASSERT_EQ(std::size_t{2}, 1); },
         "assertion `left == right` failed\n  left: 2\n right: 1"},
        {"EQ, message", [] { TR_ASSERT_EQ(2, 1, "the bad row is skipped"); },
         "assertion `left == right` failed: the bad row is skipped\n  left: 2\n right: 1"},
        {"EQ, std::string message",
         [] { TR_ASSERT_EQ(2, 1, std::string("row ") + std::to_string(4)); },
         "assertion `left == right` failed: row 4\n  left: 2\n right: 1"},
        {"EQ, empty message", [] { TR_ASSERT_EQ(2, 1, ""); },
         "assertion `left == right` failed\n  left: 2\n right: 1"},
        {"EQ, texts", [] { TR_ASSERT_EQ(std::string("a\"b"), "ab"); },
         "assertion `left == right` failed\n  left: \"a\\\"b\"\n right: \"ab\""},
        {"EQ, sequences",
         [] { TR_ASSERT_EQ(std::vector<std::string>{}, std::vector<std::string>{"old"}); },
         "assertion `left == right` failed\n  left: []\n right: [\"old\"]"},
        {"EQ, floats", [] { TR_ASSERT_EQ(0.1 + 0.2, 0.3); },
         "assertion `left == right` failed\n  left: 0.30000000000000004\n right: 0.3"},
        {"EQ, maps",
         [] {
             TR_ASSERT_EQ((std::map<std::string, int>{{"a", 1}}),
                          (std::map<std::string, int>{{"a", 2}}));
         },
         "assertion `left == right` failed\n  left: [(\"a\", 1)]\n right: [(\"a\", 2)]"},
        {"EQ, NaN", [] { TR_ASSERT_EQ(NAN_VALUE, NAN_VALUE); },
         "assertion `left == right` failed\n  left: NaN\n right: NaN"},
        {"NE", [] { TR_ASSERT_NE(3, 3); },
         "assertion `left != right` failed\n  left: 3\n right: 3"},
        {"NE, message", [] { TR_ASSERT_NE(3, 3, "must move"); },
         "assertion `left != right` failed: must move\n  left: 3\n right: 3"},
        {"LT", [] { TR_ASSERT_LT(2, 1); }, "assertion `left < right` failed\n  left: 2\n right: 1"},
        {"LT, equal", [] { TR_ASSERT_LT(1, 1); },
         "assertion `left < right` failed\n  left: 1\n right: 1"},
        {"LE", [] { TR_ASSERT_LE(2.5, 1.0); },
         "assertion `left <= right` failed\n  left: 2.5\n right: 1.0"},
        {"GT", [] { TR_ASSERT_GT(std::string("a"), "b"); },
         "assertion `left > right` failed\n  left: \"a\"\n right: \"b\""},
        {"GE", [] { TR_ASSERT_GE(1, 2, "too few"); },
         "assertion `left >= right` failed: too few\n  left: 1\n right: 2"},
        {"condition", [] { TR_ASSERT(std::vector<int>{1}.size() > 3); },
         "assertion failed: std::vector<int>{1}.size() > 3"},
        {"condition with a comma", [] { TR_ASSERT(std::is_same_v<int, long>); },
         "assertion failed: std::is_same_v<int, long>"},
        {"condition, message", [] { TR_ASSERT(1 + 1 == 3, "arithmetic is broken"); },
         "arithmetic is broken"},
        {"NEAR", [] { TR_ASSERT_NEAR(0.1 + 0.2, 0.3, 1e-17); },
         "assertion `|left - right| <= tolerance` failed\n"
         "      left: 0.30000000000000004\n"
         "     right: 0.3\n"
         " tolerance: 1e-17"},
        {"NEAR, message", [] { TR_ASSERT_NEAR(1.0, 2, 0.5, "drift"); },
         "assertion `|left - right| <= tolerance` failed: drift\n"
         "      left: 1.0\n"
         "     right: 2\n"
         " tolerance: 0.5"},
        {"NEAR, NaN", [] { TR_ASSERT_NEAR(NAN_VALUE, NAN_VALUE, INF); },
         "assertion `|left - right| <= tolerance` failed\n"
         "      left: NaN\n"
         "     right: NaN\n"
         " tolerance: inf"},
        {"NEAR, infinities of both signs", [] { TR_ASSERT_NEAR(INF, -INF, 1e300); },
         "assertion `|left - right| <= tolerance` failed\n"
         "      left: inf\n"
         "     right: -inf\n"
         " tolerance: 1e+300"},
        {"THROWS, nothing", [] { TR_ASSERT_THROWS(nothing(), std::out_of_range); },
         "assertion `nothing() throws std::out_of_range` failed\n threw: nothing"},
        {"THROWS, another std::exception",
         [] { TR_ASSERT_THROWS(throw_runtime_error(), std::out_of_range); },
         "assertion `throw_runtime_error() throws std::out_of_range` failed\n"
         " threw: std::runtime_error(\"bad \\\"row\\\"\\n\")"},
        {"THROWS, a derived type of another branch",
         [] { TR_ASSERT_THROWS(throw_out_of_range(), std::domain_error); },
         "assertion `throw_out_of_range() throws std::domain_error` failed\n"
         " threw: std::out_of_range(\"index 5\")"},
        {"THROWS, no std::exception", [] { TR_ASSERT_THROWS(throw_int(), std::exception); },
         "assertion `throw_int() throws std::exception` failed\n threw: int"},
        {"THROWS, message", [] { TR_ASSERT_THROWS(nothing(), std::exception, "must reject"); },
         "assertion `nothing() throws std::exception` failed: must reject\n threw: nothing"},
        {"EXPECT_OK",
         [] {
             (void)TR_EXPECT_OK(FakeResult{false, 0, "NotFound"}, "ingest");
         },
         "ingest: \"NotFound\""},
        {"EXPECT_OK, result of nothing", [] { TR_EXPECT_OK(StatusResult{false}, "save"); },
         "save: \"denied\""},
        {"EXPECT_ERR",
         [] {
             (void)TR_EXPECT_ERR(FakeResult{true, 5, ""}, "parse");
         },
         "parse: expected an error, but it succeeded with 5"},
        {"EXPECT_ERR, value without debug text",
         [] { (void)TR_EXPECT_ERR(OpaqueResult{true}, "ingest"); },
         "ingest: expected an error, but it succeeded"},
        {"EXPECT_OK, result of void", [] { TR_EXPECT_OK(VoidResult{false}, "save"); },
         "save: \"busy\""},
        {"EXPECT_ERR, result of nothing", [] { (void)TR_EXPECT_ERR(StatusResult{true}, "save"); },
         "save: expected an error, but it succeeded"},
        {"EXPECT_ERR, result of void", [] { (void)TR_EXPECT_ERR(VoidResult{true}, "save"); },
         "save: expected an error, but it succeeded"},
    });
}

TEST(Checks, PassWhenTheyHold) {
    // The edges matter most here. The tolerance is inclusive, since 1.0 and 1.5 pass with 0.5.
    // Equal infinities pass with tolerance 0 although their difference is NaN, so the difference
    // alone cannot decide. 0.1 + 0.2 is about 5.6e-17 away from 0.3, which passes at 1e-15 here
    // and fails at 1e-17 in FailureTexts.
    const std::vector<void (*)()> passing = {
        [] { TR_ASSERT_EQ(std::size_t{1}, 1); },
        [] { TR_ASSERT_EQ(std::vector<std::string>{"x"}, std::vector<std::string>{"x"}); },
        [] { TR_ASSERT_EQ('a', 'a'); },
        [] { TR_ASSERT_EQ(std::string("ab"), "ab", "message"); },
        [] { TR_ASSERT_NE(1, 2); },
        [] { TR_ASSERT_NE(std::string("a"), "b"); },
        [] { TR_ASSERT_LT(1, 2); },
        [] { TR_ASSERT_LE(2, 2); },
        [] { TR_ASSERT_GT(2.5, 2); },
        [] { TR_ASSERT_GE(2, 2, "message"); },
        [] { TR_ASSERT(1 + 1 == 2); },
        [] { TR_ASSERT(true, "message"); },
        [] { TR_ASSERT(std::vector<int>{1}.size() == 1); },
        [] { TR_ASSERT_NEAR(0.1 + 0.2, 0.3, 1e-15); },
        [] { TR_ASSERT_NEAR(1.0, 1.5, 0.5); },
        [] { TR_ASSERT_NEAR(1.0f, 1.0000001f, 1e-6); },
        [] { TR_ASSERT_NEAR(INF, INF, 0.0); },
        [] { TR_ASSERT_NEAR(-INF, -INF, 0.0); },
        [] { TR_ASSERT_NEAR(3, 4, 1); },
        [] { TR_ASSERT_THROWS(throw_out_of_range(), std::out_of_range); },
        // A derived type is caught as its base.
        [] { TR_ASSERT_THROWS(throw_out_of_range(), std::logic_error); },
        [] { TR_ASSERT_THROWS(throw_runtime_error(), std::exception, "message"); },
        [] { TR_ASSERT_THROWS(throw_int(), int); },
        [] { TR_ASSERT_THROWS(std::vector<int>{}.at(1), std::out_of_range); },
        [] { TR_ASSERT_THROWS(fail("inner"), TestFailure); },
        [] {
            (void)TR_EXPECT_OK(FakeResult{true, 5, ""}, "ingest");
        },
        [] {
            (void)TR_EXPECT_ERR(FakeResult{false, 0, "NotFound"}, "ingest");
        },
        [] { TR_EXPECT_OK(StatusResult{true}, "save"); },
        [] { TR_EXPECT_OK(VoidResult{true}, "save"); },
    };
    for (std::size_t i = 0; i < passing.size(); ++i) {
        // These rows have no label, so the index has to identify the case.
        EXPECT_EQ(failure_of(passing[i]), "<no failure>") << "case " << i;
    }
}

// Integers compare as numbers: converting -1 to unsigned would make it the
// largest value of all.
TEST(Checks, MixedSignednessComparesAsNumbers) {
    // With the built-in operators several of these would go wrong: -1 converts to the largest
    // unsigned value, so UINT64_MAX != -1 would be false, and so would -1 < 0u.
    const std::vector<void (*)()> passing = {
        [] { TR_ASSERT_NE(std::size_t{0}, -1); },
        [] { TR_ASSERT_NE(UINT64_MAX, -1); },
        [] { TR_ASSERT_LT(-1, 0u); },
        [] { TR_ASSERT_LE(-1, std::size_t{0}); },
        [] { TR_ASSERT_GT(0u, -1); },
        [] { TR_ASSERT_GE(UINT64_MAX, INT64_MAX); },
        [] { TR_ASSERT_EQ(std::uint8_t{200}, 200); },
        [] {
            // The two vector types differ and std::vector has no operator== across them, so the
            // check has to compare element by element. The commas inside the braces also split the
            // macro's arguments, because only parentheses protect commas from the preprocessor.
            TR_ASSERT_EQ(std::vector<std::size_t>{1, 2}, std::vector<int>{1, 2});
        },
    };
    for (std::size_t i = 0; i < passing.size(); ++i) {
        EXPECT_EQ(failure_of(passing[i]), "<no failure>") << "case " << i;
    }
    // The opposite direction: 0u < -1 and UINT32_MAX == -1 are true for the built-in operators,
    // but must fail here. The message shows both values as they were written, 4294967295 and -1.
    expect_failures({
        {"EQ", [] { TR_ASSERT_EQ(std::size_t{0}, -1); },
         "assertion `left == right` failed\n  left: 0\n right: -1"},
        {"EQ, all ones", [] { TR_ASSERT_EQ(UINT32_MAX, -1); },
         "assertion `left == right` failed\n  left: 4294967295\n right: -1"},
        {"LT", [] { TR_ASSERT_LT(0u, -1); },
         "assertion `left < right` failed\n  left: 0\n right: -1"},
        {"GT", [] { TR_ASSERT_GT(-1, 0u); },
         "assertion `left > right` failed\n  left: -1\n right: 0"},
        {"GE", [] { TR_ASSERT_GE(-1, std::size_t{0}); },
         "assertion `left >= right` failed\n  left: -1\n right: 0"},
        {"LE", [] { TR_ASSERT_LE(std::size_t{0}, std::int64_t{-5}); },
         "assertion `left <= right` failed\n  left: 0\n right: -5"},
    });
}

TEST(Checks, BracedListsOnTheRight) {
    // A braced list has no type of its own, so the right side must take its type from the left
    // operand. The preprocessor also cuts {1, 2, 3} into three arguments, which the macro has to
    // put together again.
    const std::vector<void (*)()> passing = {
        [] {
            const std::vector<int> x = {1, 2, 3};
            TR_ASSERT_EQ(x, {1, 2, 3});
        },
        [] {
            const std::vector<std::string> keys = {"a", "b"};
            TR_ASSERT_EQ(keys, {"a", "b"});
        },
        [] {
            // The message must still be told apart from the list's own elements, although to the
            // preprocessor all of them are arguments separated by commas.
            TR_ASSERT_EQ(std::vector<std::size_t>{1, 2}, {1, 2}, "message");
        },
        [] { TR_ASSERT_EQ(std::vector<std::string>{}, {}); },
        [] {
            // Nested lists work too, as the inner braces become the inner vectors of the left
            // operand's type.
            TR_ASSERT_EQ((std::vector<std::vector<int>>{{1, 2}, {3}}), {{1, 2}, {3}});
        },
        [] {
            TR_ASSERT_NE(std::vector<int>{1, 2}, {1, 3});
        },
        [] { TR_ASSERT_NE(std::vector<int>{1}, {}); },
    };
    for (std::size_t i = 0; i < passing.size(); ++i) {
        EXPECT_EQ(failure_of(passing[i]), "<no failure>") << "case " << i;
    }
    // In a failure the list is printed like any other sequence, because by then it has become a
    // value of the left operand's type. An empty list prints as [].
    expect_failures({
        {"shorter",
         [] {
             TR_ASSERT_EQ(std::vector<int>{1, 2}, {1, 2, 3});
         },
         "assertion `left == right` failed\n  left: [1, 2]\n right: [1, 2, 3]"},
        {"texts",
         [] {
             TR_ASSERT_EQ(std::vector<std::string>{"a"}, {"a", "b"}, "keys");
         },
         "assertion `left == right` failed: keys\n  left: [\"a\"]\n right: [\"a\", \"b\"]"},
        {"empty", [] { TR_ASSERT_EQ(std::vector<int>{1}, {}); },
         "assertion `left == right` failed\n  left: [1]\n right: []"},
        {"nested", [] { TR_ASSERT_EQ(std::vector<std::vector<int>>{{1}}, {{2}}); },
         "assertion `left == right` failed\n  left: [[1]]\n right: [[2]]"},
        {"NE",
         [] {
             TR_ASSERT_NE(std::vector<int>{1, 2}, {1, 2});
         },
         "assertion `left != right` failed\n  left: [1, 2]\n right: [1, 2]"},
    });
}

// Counts the evaluations of the arguments below.
int evaluations = 0;

// Wraps any macro argument so that evaluating it leaves a trace. The value comes back unchanged,
// so the check behaves as it would without the wrapper.
template <class T>
T counted(T value) {
    ++evaluations;
    return value;
}

// The error text and the value are both filled in, so the same helper serves the checks that pass
// and those that fail.
FakeResult counted_result(bool ok) {
    ++evaluations;
    return {ok, 1, "e"};
}

int counted_throw() {
    // Counted before the throw, since nothing after it would run.
    ++evaluations;
    throw std::out_of_range("x");
}

TEST(Checks, EvaluateEachArgumentOnce) {
    // arguments is the expected number of evaluations, one for each counted call in the row. "EQ
    // holds" expects 3, so a message is evaluated even when the check passes, and code that
    // depends on its side effects sees no difference between the outcomes.
    struct Case {
        const char* check;
        void (*fn)();
        int arguments;
    };
    const std::vector<Case> cases = {
        {"EQ holds", [] { TR_ASSERT_EQ(counted(1), counted(1), counted("m")); }, 3},
        {"EQ fails", [] { TR_ASSERT_EQ(counted(1), counted(2), counted("m")); }, 3},
        {"EQ, braced list", [] { TR_ASSERT_EQ(counted(std::vector<int>{2}), {counted(1)}); }, 2},
        {"NE fails", [] { TR_ASSERT_NE(counted(1), counted(1)); }, 2},
        {"LT fails", [] { TR_ASSERT_LT(counted(2), counted(1), counted("m")); }, 3},
        {"LE fails", [] { TR_ASSERT_LE(counted(2), counted(1)); }, 2},
        {"GT holds", [] { TR_ASSERT_GT(counted(2), counted(1)); }, 2},
        {"GE fails", [] { TR_ASSERT_GE(counted(1), counted(2)); }, 2},
        {"condition holds", [] { TR_ASSERT(counted(true)); }, 1},
        {"condition fails", [] { TR_ASSERT(counted(false)); }, 1},
        {"condition fails, message", [] { TR_ASSERT(counted(false), counted("m")); }, 2},
        {"NEAR fails", [] { TR_ASSERT_NEAR(counted(1.0), counted(3.0), counted(0.5)); }, 3},
        {"NEAR holds, message",
         [] { TR_ASSERT_NEAR(counted(1.0), counted(1.0), counted(0.5), counted("m")); }, 4},
        {"THROWS holds", [] { TR_ASSERT_THROWS(counted_throw(), std::out_of_range); }, 1},
        {"THROWS holds, message",
         [] { TR_ASSERT_THROWS(counted_throw(), std::out_of_range, counted("m")); }, 2},
        {"THROWS, other",
         [] { TR_ASSERT_THROWS(counted_throw(), std::domain_error, counted("m")); }, 2},
        {"THROWS, nothing", [] { TR_ASSERT_THROWS(counted(1), std::exception, counted("m")); }, 2},
        {"EXPECT_OK holds", [] { (void)TR_EXPECT_OK(counted_result(true), counted("c")); }, 2},
        {"EXPECT_OK fails", [] { (void)TR_EXPECT_OK(counted_result(false), counted("c")); }, 2},
        {"EXPECT_ERR holds", [] { (void)TR_EXPECT_ERR(counted_result(false), counted("c")); }, 2},
        {"EXPECT_ERR fails", [] { (void)TR_EXPECT_ERR(counted_result(true), counted("c")); }, 2},
    };
    for (const auto& c : cases) {
        // The counter is global and keeps its value between rows, so without the reset the second
        // row would start at 3.
        evaluations = 0;
        (void)failure_of(c.fn);
        // Too many means that an argument was expanded twice, for instance once to compare and
        // once to print; too few means that one was skipped.
        EXPECT_EQ(evaluations, c.arguments) << c.check;
    }
}

TEST(Checks, RecordThePlaceOfTheCheck) {
    // line comes from __LINE__ - 1, written on the line right after the check. Check and closing
    // brace must stay on neighbouring lines, or the expected number no longer matches.
    struct Case {
        const char* check;
        void (*fn)();
        unsigned line;
    };
    // Each check starts its line, after eight spaces: column 9.
    // clang-format off
    const std::vector<Case> cases = {
        {"EQ", [] {
        TR_ASSERT_EQ(1, 2);
         }, __LINE__ - 1},
        {"condition", [] {
        TR_ASSERT(false);
         }, __LINE__ - 1},
        {"NEAR", [] {
        TR_ASSERT_NEAR(1.0, 2.0, 0.1);
         }, __LINE__ - 1},
        {"THROWS", [] {
        TR_ASSERT_THROWS(nothing(), std::exception);
         }, __LINE__ - 1},
        {"EXPECT_ERR", [] {
        (void)TR_EXPECT_ERR(FakeResult{true, 1, ""}, "c");
         }, __LINE__ - 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        try {
            c.fn();
            // Reached only when the check did not throw. Without it, such a row would pass without
            // having compared anything.
            ADD_FAILURE() << c.check << ": no failure";
        } catch (const TestFailure& failure) {
            // The whole path is compared, so this breaks when the file is moved or when the build
            // records its path in another form.
            EXPECT_EQ(std::string(failure.where().file_name()),
                      "test_runner/tests/core/assertions_test.cpp")
                << c.check;
            EXPECT_EQ(failure.where().line(), c.line) << c.check;
            // "(void)" takes six characters before the macro name, so that check starts at column
            // 9 + 6 = 15.
            const unsigned column = std::string_view(c.check) == "EXPECT_ERR" ? 15 : 9;
            EXPECT_EQ(failure.where().column(), column) << c.check;
        }
    }
}

// A failed check inside the expression is the test's failure, not an
// exception of the wrong type.
TEST(Checks, ThrowsPassesOnAFailureOfTheExpression) {
    // The inner failure comes through unchanged even though std::exception is a very wide type to
    // ask for. Only a check that names TestFailure itself, as in PassWhenTheyHold, takes it as the
    // expected exception.
    EXPECT_EQ(failure_of([] { TR_ASSERT_THROWS(TR_ASSERT_EQ(1, 2), std::exception); }),
              "assertion `left == right` failed\n  left: 1\n right: 2");
    // Nor does it turn into the "threw:" message for a wrong type: the text is just "inner".
    EXPECT_EQ(failure_of([] { TR_ASSERT_THROWS(fail("inner"), std::out_of_range); }), "inner");
}

TEST(Fail, RecordsThePlaceOfTheCall) {
    try {
        // The expected line is computed below as __LINE__ - 5, so the number of lines from this
        // call down to that check must not change.
        fail("boom");
    } catch (const TestFailure& failure) {
        EXPECT_EQ(failure.message(), "boom");
        EXPECT_EQ(std::string(failure.where().file_name()),
                  "test_runner/tests/core/assertions_test.cpp");
        EXPECT_EQ(failure.where().line(), static_cast<unsigned>(__LINE__ - 5));
        // Leaves the test before the ADD_FAILURE at the end, which is meant for the case that
        // fail() comes back.
        return;
    }
    ADD_FAILURE() << "fail() returned";
}

TEST(ExpectOk, GivesTheValue) {
    // The temporary result is gone at the end of this statement, so value must hold a copy.
    const int value = TR_EXPECT_OK(FakeResult{true, 5, ""}, "ingest");
    EXPECT_EQ(value, 5);
    // From a named result, a reference into it; from a temporary, a value.
    const FakeResult named{true, 6, ""};
    const int& inner = TR_EXPECT_OK(named, "ingest");
    // Equal addresses prove that no copy was made: the macro returned a reference to the member of
    // named itself.
    EXPECT_EQ(&inner, &named.value);
    // FakeResult's operator* returns const int&, yet the macro on a temporary must have the plain
    // type int. As a reference it would outlive the object it points into.
    static_assert(std::is_same_v<decltype(TR_EXPECT_OK(FakeResult{true, 5, ""}, "c")), int>);
}

// The same rules as for the value, applied to error(): a copy from a temporary, a reference from a
// named result.
TEST(ExpectErr, GivesTheError) {
    const std::string error = TR_EXPECT_ERR(FakeResult{false, 0, "NotFound"}, "ingest");
    EXPECT_EQ(error, "NotFound");
    const FakeResult named{false, 0, "Unauthorized"};
    const std::string& inner = TR_EXPECT_ERR(named, "ingest");
    // Compares addresses, since equal texts would not rule out a copy.
    EXPECT_EQ(&inner, &named.err);
    // A type of const std::string& here would mean a reference into the destroyed temporary.
    static_assert(
        std::is_same_v<decltype(TR_EXPECT_ERR(FakeResult{false, 0, ""}, "c")), std::string>);
    // Works for a result without a value as well, and for an error() that returns by value.
    EXPECT_EQ(TR_EXPECT_ERR(StatusResult{false}, "save"), "denied");
}

}  // namespace
}  // namespace test_runner
