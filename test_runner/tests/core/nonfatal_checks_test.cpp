// The non-fatal checks and the messages streamed after checks: what a failed
// check writes and counts, what is evaluated, and fatal checks that must not
// throw.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/check_binding.hpp"
#include "core/failed_checks.hpp"
#include "test_runner/assertions.hpp"
#include "test_runner/failure_message.hpp"

namespace test_runner {
namespace {

// A test's record bound to this thread for the scope's life.
class BoundChecks {
public:
    BoundChecks() : checks_(std::make_shared<FailedChecks>("unit")), bound_(checks_) {}
    std::size_t count() const { return checks_->count(); }
    FailedChecks::Summary close() { return checks_->close(); }

private:
    std::shared_ptr<FailedChecks> checks_;
    CheckBinding bound_;
};

// What fn writes to standard error while bound to a test, and how many checks
// it failed; a failure that fn raises is an error of the test.
struct Recorded {
    std::string text;
    std::size_t count = 0;
};

Recorded recorded(void (*fn)()) {
    BoundChecks checks;
    testing::internal::CaptureStderr();
    try {
        fn();
    } catch (const TestFailure& failure) {
        ADD_FAILURE() << "raised: " << failure.message();
    }
    return {testing::internal::GetCapturedStderr(), checks.count()};
}

std::string raised_by(void (*fn)()) {
    try {
        fn();
    } catch (const TestFailure& failure) {
        return failure.message();
    }
    return "<no failure>";
}

void nothing() {}
void throws_runtime_error() {
    throw std::runtime_error("bad row");
}
void throws_if(bool condition) {
    if (condition)
        throw std::runtime_error("as asked");
}

// The length of the first line, "check failed at {this file}:{line}:{col}:\n",
// or 0 when the text does not start with one.
std::size_t header_length(const std::string& text) {
    const std::string start = "check failed at test_runner/tests/core/nonfatal_checks_test.cpp:";
    const std::size_t end = text.find(":\n");
    if (!text.starts_with(start) || end == std::string::npos)
        return 0;
    const std::string place = text.substr(start.size(), end - start.size());
    const std::size_t colon = place.find(':');
    const bool numbers = colon != std::string::npos && colon > 0 && colon + 1 < place.size() &&
                         place.find_first_not_of("0123456789:") == std::string::npos &&
                         place.find(':', colon + 1) == std::string::npos;
    return numbers ? end + 2 : 0;
}

// Each non-fatal check writes "check failed at {place}:" and then exactly the
// lines that its fatal twin raises, and counts once.
TEST(NonfatalChecks, WriteTheLinesOfTheirFatalTwins) {
    struct Case {
        const char* check;
        void (*fatal)();
        void (*nonfatal)();
    };
    const std::vector<Case> cases = {
        {"condition", [] { TR_ASSERT(1 + 1 == 3); }, [] { TR_CHECK(1 + 1 == 3); }},
        {"condition, message", [] { TR_ASSERT(false, "why"); }, [] { TR_CHECK(false, "why"); }},
        {"EQ", [] { TR_ASSERT_EQ(std::size_t{2}, 1); }, [] { TR_CHECK_EQ(std::size_t{2}, 1); }},
        {"EQ, braced list",
         [] {
             TR_ASSERT_EQ(std::vector<int>{1}, {1, 2});
         },
         [] {
             TR_CHECK_EQ(std::vector<int>{1}, {1, 2});
         }},
        {"EQ, texts with a diff", [] { TR_ASSERT_EQ(std::string("a\nb"), "a\nc"); },
         [] { TR_CHECK_EQ(std::string("a\nb"), "a\nc"); }},
        {"NE", [] { TR_ASSERT_NE(3, 3, "must move"); }, [] { TR_CHECK_NE(3, 3, "must move"); }},
        {"LT", [] { TR_ASSERT_LT(2, 1); }, [] { TR_CHECK_LT(2, 1); }},
        {"LE", [] { TR_ASSERT_LE(2.5, 1.0); }, [] { TR_CHECK_LE(2.5, 1.0); }},
        {"GT", [] { TR_ASSERT_GT(-1, 0u); }, [] { TR_CHECK_GT(-1, 0u); }},
        {"GE", [] { TR_ASSERT_GE(1, 2, "few"); }, [] { TR_CHECK_GE(1, 2, "few"); }},
        {"NEAR", [] { TR_ASSERT_NEAR(0.1 + 0.2, 0.4, 1e-9); },
         [] { TR_CHECK_NEAR(0.1 + 0.2, 0.4, 1e-9); }},
        {"THROWS, nothing", [] { TR_ASSERT_THROWS(nothing(), std::exception); },
         [] { TR_CHECK_THROWS(nothing(), std::exception); }},
        {"THROWS, another",
         [] { TR_ASSERT_THROWS(throws_runtime_error(), std::out_of_range, "m"); },
         [] { TR_CHECK_THROWS(throws_runtime_error(), std::out_of_range, "m"); }},
    };
    for (const Case& c : cases) {
        const Recorded written = recorded(c.nonfatal);
        const std::size_t header = header_length(written.text);
        ASSERT_NE(header, 0u) << c.check << "\n" << written.text;
        EXPECT_EQ(written.text.substr(header), raised_by(c.fatal) + "\n") << c.check;
        EXPECT_EQ(written.count, 1u) << c.check;
    }
}

TEST(NonfatalChecks, HoldingChecksWriteAndCountNothing) {
    const Recorded written = recorded([] {
        TR_CHECK(true);
        TR_CHECK_EQ(std::vector<int>{1, 2}, {1, 2});
        TR_CHECK_NE(1, 2);
        TR_CHECK_LT(-1, 0u);
        TR_CHECK_LE(2, 2);
        TR_CHECK_GT(2, 1);
        TR_CHECK_GE(2, 2);
        TR_CHECK_NEAR(1.0, 1.5, 0.5);
        TR_CHECK_THROWS(throws_runtime_error(), std::exception);
        // The expression is the macro's own code, so it names any local.
        const auto [low, high] = std::pair{1, 2};
        TR_CHECK_THROWS(throws_if(low < high), std::runtime_error);
    });
    EXPECT_EQ(written.text, "");
    EXPECT_EQ(written.count, 0u);
}

// The test goes on after each failed check; the record keeps the first place.
TEST(NonfatalChecks, TheTestGoesOnAndTheFirstPlaceIsKept) {
    static int reached = 0;
    static unsigned first_line = 0;
    reached = 0;
    BoundChecks checks;
    testing::internal::CaptureStderr();
    // clang-format off
    first_line = __LINE__ + 1;
    TR_CHECK_EQ(1, 2);
    ++reached;
    TR_CHECK(false);
    ++reached;
    // clang-format on
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(reached, 2);
    const FailedChecks::Summary summary = checks.close();
    EXPECT_EQ(summary.count, 2u);
    EXPECT_EQ(summary.first_place.line(), first_line);
    EXPECT_EQ(summary.first_place.column(), 5u);
}

int evaluations = 0;

template <class T>
T counted(T value) {
    ++evaluations;
    return value;
}

int counted_throw() {
    ++evaluations;
    throw std::out_of_range("x");
}

// The arguments once each, as the fatal twins; the streamed operands only when
// the check fails, once.
TEST(NonfatalChecks, EvaluateArgumentsOnceAndStreamedOperandsOnlyOnFailure) {
    struct Case {
        const char* check;
        void (*fn)();
        int evaluations;
    };
    const std::vector<Case> cases = {
        {"CHECK holds", [] { TR_CHECK(counted(true)) << counted(1); }, 1},
        {"CHECK fails", [] { TR_CHECK(counted(false), counted("m")) << counted(1); }, 3},
        {"EQ holds", [] { TR_CHECK_EQ(counted(1), counted(1), counted("m")) << counted(2); }, 3},
        {"EQ fails", [] { TR_CHECK_EQ(counted(1), counted(2)) << counted(3) << counted(4); }, 4},
        {"NE fails", [] { TR_CHECK_NE(counted(1), counted(1)) << counted(1); }, 3},
        {"LT holds", [] { TR_CHECK_LT(counted(1), counted(2)) << counted(1); }, 2},
        {"GE fails", [] { TR_CHECK_GE(counted(1), counted(2)) << counted(1); }, 3},
        {"NEAR holds",
         [] { TR_CHECK_NEAR(counted(1.0), counted(1.0), counted(0.5)) << counted(1); }, 3},
        {"NEAR fails",
         [] { TR_CHECK_NEAR(counted(1.0), counted(3.0), counted(0.5)) << counted(1); }, 4},
        {"THROWS holds",
         [] { TR_CHECK_THROWS(counted_throw(), std::out_of_range, counted("m")) << counted(1); },
         2},
        {"THROWS, other", [] { TR_CHECK_THROWS(counted_throw(), std::domain_error) << counted(1); },
         2},
        {"THROWS, nothing", [] { TR_CHECK_THROWS(counted(1), std::exception) << counted(1); }, 2},
    };
    for (const Case& c : cases) {
        evaluations = 0;
        (void)recorded(c.fn);
        EXPECT_EQ(evaluations, c.evaluations) << c.check;
    }
    // A fatal check that holds evaluates nothing streamed either.
    evaluations = 0;
    TR_ASSERT_EQ(1, 1) << counted(1);
    TR_ASSERT_THROWS(counted_throw(), std::exception) << counted(1);
    EXPECT_EQ(evaluations, 1);
}

namespace streamed {

struct Point {
    int x;
    int y;
};
std::ostream& operator<<(std::ostream& out, const Point& point) {
    return out << "<" << point.x << "," << point.y << ">";
}

// No operator<<, but a debug text.
struct Code {
    int value;
};
std::string debug_text(const Code& code) {
    return "Code(" + std::to_string(code.value) + ")";
}

}  // namespace streamed

// The streamed text reads as the message argument does; with both, the
// argument comes first, then a space.
TEST(StreamedMessages, ReadAsTheMessageArgument) {
    const std::vector<std::pair<void (*)(), std::string>> cases = {
        {[] { TR_ASSERT_EQ(1, 2) << "row " << 3; },
         "assertion `left == right` failed: row 3\n  left: 1\n right: 2"},
        {[] { TR_ASSERT_EQ(1, 2, "the argument") << "then streamed"; },
         "assertion `left == right` failed: the argument then streamed\n  left: 1\n right: 2"},
        {[] { TR_ASSERT_EQ(1, 2, "only the argument") << ""; },
         "assertion `left == right` failed: only the argument\n  left: 1\n right: 2"},
        {[] { TR_ASSERT(false) << "instead of the condition"; }, "instead of the condition"},
        {[] { TR_ASSERT(false, "argument") << "and streamed"; }, "argument and streamed"},
        {[] { TR_ASSERT_THROWS(nothing(), std::exception) << "streamed"; },
         "assertion `nothing() throws std::exception` failed: streamed\n threw: nothing"},
        {[] { TR_ASSERT_NEAR(1.0, 2.0, 0.5, "arg") << "streamed"; },
         "assertion `|left - right| <= tolerance` failed: arg streamed\n"
         "      left: 1.0\n     right: 2.0\n tolerance: 0.5"},
        {[] {
             const char* null_text = nullptr;
             TR_ASSERT(false) << true << ' ' << false << ' ' << 'c' << ' ' << -7 << ' ' << 42u
                              << ' ' << 2.5 << ' ' << 2.0 << ' ' << 0.1f << ' ' << 1e20 << ' '
                              << std::string("string") << ' ' << std::string_view("view") << ' '
                              << null_text;
         },
         "true false c -7 42 2.5 2 0.1 1e+20 string view nullptr"},
        {[] {
             TR_ASSERT(false) << streamed::Point{1, 2} << " " << streamed::Code{7} << " "
                              << std::vector<int>{1, 2};
         },
         "<1,2> Code(7) [1, 2]"},
    };
    for (const auto& [fn, expected] : cases) {
        EXPECT_EQ(raised_by(fn), expected);
    }
}

// A check in a streamed operand fails on its own and leaves the outer failure
// as it was.
TEST(StreamedMessages, ACheckInAStreamedOperandStaysApart) {
    static std::string inner;
    inner.clear();
    EXPECT_EQ(raised_by([] {
                  TR_ASSERT_EQ(1, 2) << [] {
                      inner = raised_by([] { TR_ASSERT_EQ(3, 4) << "inner"; });
                      return "outer";
                  }();
              }),
              "assertion `left == right` failed: outer\n  left: 1\n right: 2");
    EXPECT_EQ(inner, "assertion `left == right` failed: inner\n  left: 3\n right: 4");
}

std::string thrower() {
    throw std::runtime_error("no message");
}

// operator<< that fails a check of its own.
struct Unstreamable {};
std::ostream& operator<<(std::ostream& out, const Unstreamable& /*value*/) {
    TR_ASSERT(false, "in operator<<");
    return out;
}

// A failed check is recorded before what is streamed after it is evaluated to
// the end: an operand that throws, even one the test catches, cannot make the
// failure vanish; the failure says that its message is cut short. A check that
// fails while a streamed value is written raises no failure of its own.
TEST(StreamedMessages, AMessageThatCannotBeBuiltLeavesTheFailure) {
    struct Case {
        const char* label;
        void (*fn)();
        std::string lines;
    };
    const Case cases[] = {
        {"a non-fatal check, the operand caught",
         [] {
             try {
                 TR_CHECK_EQ(1, 2) << thrower();
             } catch (const std::exception&) {
             }
         },
         "assertion `left == right` failed: (the rest of the message could not be written: it "
         "threw an exception)\n  left: 1\n right: 2\n"},
        {"a fatal check, after some text",
         [] {
             try {
                 TR_ASSERT(false, "argument") << "streamed " << thrower() << " never";
             } catch (const std::exception&) {
             }
         },
         "argument streamed (the rest of the message could not be written: it threw an "
         "exception)\n"},
        {"a value whose operator<< fails a check",
         [] { TR_CHECK_EQ(1, 2) << "value " << Unstreamable{} << " then"; },
         "assertion `left == right` failed: value (the streamed value's text could not be "
         "written: it failed a check) then\n  left: 1\n right: 2\n"},
    };
    for (const Case& c : cases) {
        const Recorded written = recorded(c.fn);
        EXPECT_EQ(written.count, 1u) << c.label;
        EXPECT_EQ(written.text.substr(written.text.find('\n') + 1), c.lines) << c.label;
    }
}

// Where a throw would end the process, a fatal check records its failure as a
// non-fatal one does and the code goes on; fail() cannot go on and still raises.
TEST(NothrowChecks, FatalChecksRecordAndGoOn) {
    const Recorded written = recorded([] {
        const detail::NothrowChecks no_throw;
        TR_ASSERT_EQ(1, 2, "in a destructor");
        TR_ASSERT(false);
    });
    EXPECT_EQ(written.count, 2u);
    EXPECT_NE(written.text.find("assertion `left == right` failed: in a destructor\n"),
              std::string::npos);
    {
        BoundChecks checks;
        const detail::NothrowChecks no_throw;
        EXPECT_EQ(raised_by([] { fail("still raised"); }), "still raised");
    }
    // Outside the scope, fatal checks raise again.
    EXPECT_EQ(raised_by([] { TR_ASSERT(false, "raised"); }), "raised");
}

}  // namespace
}  // namespace test_runner
