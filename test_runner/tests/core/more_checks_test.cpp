// The checks of more_checks.hpp: which values they accept and refuse, what
// their failures read, their non-fatal twins; C strings in EQ and NE; failures
// that the test adds itself.
#include "test_runner/more_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/check_binding.hpp"
#include "core/failed_checks.hpp"
#include "test_runner/assertions.hpp"

namespace test_runner {
namespace {

// The failure that fn raises, or "<no failure>".
std::string raised_by(void (*fn)()) {
    // Only a TestFailure becomes text; any other exception leaves this function and fails the
    // calling test. As fn is a plain function pointer, the lambdas passed in can't capture, so the
    // values they share with a test are static.
    try {
        fn();
    } catch (const TestFailure& failure) {
        return failure.message();
    }
    return "<no failure>";
}

// Must stay the same text as raised_by returns when nothing is thrown, since the tests compare the
// two to see whether a check held.
constexpr const char* HELD = "<no failure>";

// Each of ULPs away from a value: GoogleTest's rule, 4 units in the last
// place, holds at 4 and fails at 5, on either side of the value, and across 0.
TEST(MoreChecks, DoubleAndFloatEqualityWithinFourUnitsInTheLastPlace) {
    // Static, so that the captureless lambdas below can read them; the loop sets them anew for
    // each case.
    static double base = 0;
    static double other = 0;
    static float base_f = 0;
    static float other_f = 0;
    struct Case {
        double from;
        int steps;  // towards +infinity when positive
        bool holds;
    };
    // Steps count representable values, so the finer spacing just below 1.0 makes no difference,
    // and the two zeros count as one point. As floats, 1e-300 becomes 0 and five steps reach the
    // fifth subnormal, while 1e300 becomes infinity under IEEE rules, stays there and equals
    // itself.
    const Case cases[] = {
        {1.0, 4, true},  {1.0, 5, false},   {1.0, -4, true},    {1.0, -5, false},
        {-2.5, 4, true}, {-2.5, -5, false}, {0.0, 4, true},     {0.0, -4, true},
        {-0.0, 3, true}, {1e300, 4, true},  {1e-300, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.steps));
        double d = c.from;
        float f = static_cast<float>(c.from);
        const double towards = c.steps > 0 ? std::numeric_limits<double>::infinity()
                                           : -std::numeric_limits<double>::infinity();
        // With a double as its second argument, std::nextafter would choose the double overload
        // and step a float by double's far smaller units.
        const float towards_f = static_cast<float>(towards);
        for (int i = 0; i < std::abs(c.steps); ++i) {
            d = std::nextafter(d, towards);
            f = std::nextafter(f, towards_f);
        }
        base = c.from;
        other = d;
        base_f = static_cast<float>(c.from);
        other_f = f;
        // Only whether the check held matters here; the wording is compared in FailureTexts.
        EXPECT_EQ(raised_by([] { TR_ASSERT_DOUBLE_EQ(base, other); }) == HELD, c.holds);
        EXPECT_EQ(raised_by([] { TR_ASSERT_FLOAT_EQ(base_f, other_f); }) == HELD, c.holds);
    }
    // NaN equals nothing, itself included; infinities equal themselves.
    EXPECT_NE(raised_by([] { TR_ASSERT_DOUBLE_EQ(std::nan(""), std::nan("")); }), HELD);
    EXPECT_NE(raised_by([] { TR_ASSERT_FLOAT_EQ(std::nanf(""), 1.0f); }), HELD);
    EXPECT_EQ(raised_by([] {
                  TR_ASSERT_DOUBLE_EQ(std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::infinity());
              }),
              HELD);
    // A float check compares in float: what double tells apart, float may not.
    EXPECT_EQ(raised_by([] { TR_ASSERT_FLOAT_EQ(0.1, 0.1 + 1e-12); }), HELD);
    // Near 0.1 the spacing of doubles is about 1.4e-17, so 1e-12 is some 72,000 steps. The spacing
    // of floats there is about 7.5e-9, so both sides round to the same float.
    EXPECT_NE(raised_by([] { TR_ASSERT_DOUBLE_EQ(0.1, 0.1 + 1e-12); }), HELD);
}

TEST(MoreChecks, FailureTexts) {
    struct Case {
        const char* check;
        void (*fn)();
        std::string text;
    };
    static const char* const null_text = nullptr;
    // A failed predicate lists each argument's source text, padded on the left to the longest one,
    // with its value: "price" is five wide, so "0" gets four more spaces. FLOAT_EQ shows its
    // operands as floats, which turns the int 2 into 2.0.
    const std::vector<Case> cases = {
        {"DOUBLE_EQ", [] { TR_ASSERT_DOUBLE_EQ(0.1 + 0.2, 0.31); },
         "assertion `left == right within 4 ULPs` failed\n  left: 0.30000000000000004\n right: "
         "0.31"},
        {"FLOAT_EQ with a message", [] { TR_ASSERT_FLOAT_EQ(1.5f, 2, "halves"); },
         "assertion `left == right within 4 ULPs` failed: halves\n  left: 1.5\n right: 2.0"},
        {"STREQ", [] { TR_ASSERT_STREQ("pens", "pencils"); },
         "assertion `left == right` failed\n  left: \"pens\"\n right: \"pencils\""},
        {"STREQ, null", [] { TR_ASSERT_STREQ(null_text, ""); },
         "assertion `left == right` failed\n  left: null\n right: \"\""},
        {"STRNE", [] { TR_ASSERT_STRNE("a\tb", "a\tb"); },
         "assertion `left != right` failed\n  left: \"a\\tb\"\n right: \"a\\tb\""},
        {"STRCASEEQ", [] { TR_ASSERT_STRCASEEQ("Pens", null_text, "stock"); },
         "assertion `left == right, ignoring case` failed: stock\n  left: \"Pens\"\n right: null"},
        {"STRCASENE", [] { TR_ASSERT_STRCASENE("PENS", "pens"); },
         "assertion `left != right, ignoring case` failed\n  left: \"PENS\"\n right: \"pens\""},
        {"PRED1",
         [] {
             const int count = 3;
             TR_ASSERT_PRED1([](int n) { return n % 2 == 0; }, count);
         },
         "assertion `[](int n) { return n % 2 == 0; }(count)` failed\n count: 3"},
        {"PRED3, message",
         [] {
             const int price = 250;
             // The commas in the lambda's parameter list sit inside parentheses, so the
             // preprocessor takes the whole lambda as one macro argument. A bare comma in a
             // capture list would split it.
             TR_ASSERT_PRED3([](int v, int lo, int hi) { return lo <= v && v <= hi; }, price, 0,
                             100, "in stock");
         },
         "assertion `[](int v, int lo, int hi) { return lo <= v && v <= hi; }(price, 0, 100)` "
         "failed: in stock\n price: 250\n     0: 0\n   100: 100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raised_by(c.fn), c.text) << c.check;
}

// Two overloads on purpose: such a name has no single type to deduce, so the check has to pick the
// function from the argument types where it calls it.
bool in_range(int value, int low, int high) {
    return low <= value && value <= high;
}
bool in_range(double value, double low, double high) {
    return low <= value && value <= high;
}
template <class T>
bool all_equal(const T& a, const T& b, const T& c, const T& d, const T& e) {
    // Compares neighbours only, which is enough for an equality that is transitive. In the
    // five-argument case, the last pair is the one that differs.
    return a == b && b == c && c == d && d == e;
}

// Overloaded names and function templates serve as predicates; every arity
// shows each argument; the arguments are evaluated once each.
TEST(MoreChecks, PredicatesOfEveryArity) {
    static int evaluations = 0;
    // Captures nothing, as evaluations is static, and is static itself so that the lambda given to
    // raised_by can call it.
    static auto counted = [](int value) {
        ++evaluations;
        return value;
    };
    EXPECT_EQ(raised_by([] { TR_ASSERT_PRED3(in_range, counted(5), 0, 10); }), HELD);
    EXPECT_EQ(raised_by([] { TR_ASSERT_PRED3(in_range, 0.5, 0.0, 1.0); }), HELD);
    // Only the first check calls counted. Evaluating the argument once for the predicate and again
    // for the failure text would give 2.
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(raised_by([] { TR_ASSERT_PRED2(std::equal_to<>(), 2, 3); }),
              "assertion `std::equal_to<>()(2, 3)` failed\n 2: 2\n 3: 3");
    EXPECT_EQ(
        raised_by([] { TR_ASSERT_PRED4([](int, int, int, int) { return false; }, 1, 2, 3, 4); }),
        "assertion `[](int, int, int, int) { return false; }(1, 2, 3, 4)` failed\n 1: 1\n "
        "2: 2\n 3: 3\n 4: 4");
    // The labels are the arguments as written, not their values, so the same name appears four
    // times, padded to the 16 characters of the last argument.
    const std::string five = raised_by([] {
        const std::string a = "x";
        TR_ASSERT_PRED5(all_equal<std::string>, a, a, a, a, std::string("y"));
    });
    EXPECT_EQ(five,
              "assertion `all_equal<std::string>(a, a, a, a, std::string(\"y\"))` failed\n"
              "                a: \"x\"\n                a: \"x\"\n                a: \"x\"\n"
              "                a: \"x\"\n std::string(\"y\"): \"y\"");
}

// A test's record bound to this thread for the scope's life.
class BoundChecks {
public:
    // Members are initialized in the order of their declaration, so checks_ has to stay declared
    // before bound_, which is built from it. They are destroyed in reverse, so the binding goes
    // before this object's hold on the record.
    BoundChecks() : checks_(std::make_shared<FailedChecks>("unit")), bound_(checks_) {}
    FailedChecks::Summary close() { return checks_->close(); }

private:
    std::shared_ptr<FailedChecks> checks_;
    CheckBinding bound_;
};

// The non-fatal twins write the same lines and let the test go on;
// add_failure adds a failure of its own; has_failure tells of them all.
TEST(MoreChecks, NonfatalTwinsAddedFailuresAndHasFailure) {
    BoundChecks checks;
    // The non-fatal checks write to stderr. What has_failure says along the way is kept in locals
    // and compared once the capture has ended.
    testing::internal::CaptureStderr();
    const bool before = has_failure();
    TR_CHECK_DOUBLE_EQ(1.0, 1.0);
    TR_CHECK_STREQ("a", "a");
    TR_CHECK_PRED1([](int n) { return n > 0; }, 1);
    const bool after_passing = has_failure();
    TR_CHECK_STRCASEEQ("a", "b") << "streamed";
    const bool after_failing = has_failure();
    TR_CHECK_FLOAT_EQ(1.0f, 2.0f);
    // Taken once and passed on explicitly, so the expected text below can be built from the same
    // file, line and column.
    const std::source_location here = std::source_location::current();
    add_failure("added by the test", here);
    const std::string written = testing::internal::GetCapturedStderr();
    const FailedChecks::Summary summary = checks.close();
    EXPECT_FALSE(before);
    EXPECT_FALSE(after_passing);
    EXPECT_TRUE(after_failing);
    // One each from STRCASEEQ, FLOAT_EQ and add_failure; the three passing checks add nothing.
    EXPECT_EQ(summary.count, 3u);
    EXPECT_NE(written.find("assertion `left == right, ignoring case` failed: streamed\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("assertion `left == right within 4 ULPs` failed\n"), std::string::npos);
    // Nothing is written after add_failure, so its location and message must end the output.
    EXPECT_TRUE(written.ends_with("check failed at " + std::string(here.file_name()) + ":" +
                                  std::to_string(here.line()) + ":" +
                                  std::to_string(here.column()) + ":\nadded by the test\n"))
        << written;
}

TEST(MoreChecks, NoFailureOnAThreadOfNoTest) {
    // No BoundChecks lives in this test, so there is no record to ask, and the answer must still
    // be false.
    EXPECT_FALSE(has_failure());
}

// Two C strings in EQ and NE compare as the texts they show, pointers or
// arrays; a null pointer equals only another.
TEST(MoreChecks, CStringsInEqualityCompareAsTexts) {
    static const char* pointer = nullptr;
    static char array[8] = {};
    static const char* null_pointer = nullptr;
    // Owns the buffer that pointer refers to; it is static and never changed, so c_str() stays
    // valid for every lambda below.
    static const std::string owner = "abc";
    pointer = owner.c_str();
    std::strcpy(array, "abc");
    // The checks below prove something only if the addresses differ: with equal ones, comparing
    // pointers would pass too.
    ASSERT_NE(static_cast<const void*>(pointer), static_cast<const void*>("abc"));
    EXPECT_EQ(raised_by([] { TR_ASSERT_EQ(pointer, "abc"); }), HELD);
    EXPECT_EQ(raised_by([] { TR_ASSERT_EQ(array, pointer); }), HELD);
    EXPECT_EQ(raised_by([] { TR_ASSERT_NE(pointer, "abd"); }), HELD);
    EXPECT_EQ(raised_by([] { TR_ASSERT_EQ(null_pointer, null_pointer); }), HELD);
    // A null pointer is not the empty text, although neither has any characters.
    EXPECT_EQ(raised_by([] { TR_ASSERT_NE(null_pointer, ""); }), HELD);
    EXPECT_EQ(raised_by([] { TR_ASSERT_NE(pointer, "abc"); }),
              "assertion `left != right` failed\n  left: \"abc\"\n right: \"abc\"");
    EXPECT_EQ(raised_by([] { TR_ASSERT_EQ(array, "abd"); }),
              "assertion `left == right` failed\n  left: \"abc\"\n right: \"abd\"");
}

}  // namespace
}  // namespace test_runner
