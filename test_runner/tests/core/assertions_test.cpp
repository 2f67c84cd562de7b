#include "test_runner/assertions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_runner {
namespace {

TEST(QuotedLiteral, EscapesQuotesBackslashesAndControls) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"a\\b", R"("a\\b")"},
        {"line\nnext\r\ttab", R"("line\nnext\r\ttab")"},
        {std::string("nul\0end", 7), R"("nul\0end")"},
        {"\x01\x1b\x7f", R"("\x01\x1b\x7f")"},
        {"caf\xc3\xa9 \xe2\x80\x94", "\"caf\xc3\xa9 \xe2\x80\x94\""},
        {"\xff", "\"\xff\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoted_literal(c.input), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace test_runner

namespace elsewhere {
struct Custom {
    int value;
};
std::string debug_text(const Custom& c) {
    return "Custom(" + std::to_string(c.value) + ")";
}
}  // namespace elsewhere

namespace test_runner {
namespace {
using elsewhere::Custom;

TEST(DebugText, FormatsByKind) {
    EXPECT_EQ(debug_text(std::size_t{2}), "2");
    EXPECT_EQ(debug_text(-7), "-7");
    EXPECT_EQ(debug_text(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(debug_text(true), "true");
    EXPECT_EQ(debug_text(std::string("x\"y")), R"("x\"y")");
    EXPECT_EQ(debug_text("lit"), R"("lit")");
    EXPECT_EQ(debug_text(std::vector<std::string>{}), "[]");
    EXPECT_EQ(debug_text(std::vector<std::string>{"octocat"}), R"(["octocat"])");
    EXPECT_EQ(debug_text(std::vector<std::string>{"a", "b"}), R"(["a", "b"])");
    EXPECT_EQ(debug_text(std::vector<int>{1, 2, 3}), "[1, 2, 3]");
    EXPECT_EQ(debug_text(std::optional<std::string>{}), "none");
    EXPECT_EQ(debug_text(std::optional<std::string>{"v"}), R"(some("v"))");
    EXPECT_EQ(debug_text(Custom{4}), "Custom(4)");
}

std::string failure_of(void (*fn)()) {
    try {
        fn();
    } catch (const TestFailure& failure) {
        return failure.message();
    }
    return "<no failure>";
}

TEST(AssertEq, FailsWithThreeLineMessage) {
    EXPECT_EQ(failure_of([] { TR_ASSERT_EQ(std::size_t{2}, 1); }),
              "assertion `left == right` failed\n  left: 2\n right: 1");
    EXPECT_EQ(failure_of([] {
                  const std::vector<std::string> keys;
                  TR_ASSERT_EQ(keys, std::vector<std::string>{"old"});
              }),
              "assertion `left == right` failed\n  left: []\n right: [\"old\"]");
    EXPECT_EQ(failure_of([] {
                  TR_ASSERT_EQ(std::vector<std::string>{"a", "b"}, std::vector<std::string>{"a"});
              }),
              "assertion `left == right` failed\n  left: [\"a\", \"b\"]\n right: [\"a\"]");
}

TEST(AssertEq, PassesOnEqualValues) {
    EXPECT_EQ(failure_of([] {
                  TR_ASSERT_EQ(std::size_t{1}, 1);
                  TR_ASSERT_EQ(std::vector<std::string>{"x"}, std::vector<std::string>{"x"});
                  TR_ASSERT_EQ(-1, -1);
              }),
              "<no failure>");
    // Mixed signedness compares by value, not by conversion.
    EXPECT_EQ(failure_of([] { TR_ASSERT_EQ(std::size_t{0}, -1); }),
              "assertion `left == right` failed\n  left: 0\n right: -1");
}

TEST(Fail, RecordsThePlaceOfTheCall) {
    try {
        fail("boom");
    } catch (const TestFailure& failure) {
        EXPECT_EQ(failure.message(), "boom");
        EXPECT_EQ(std::string(failure.where().file_name()),
                  "test_runner/tests/core/assertions_test.cpp");
        EXPECT_EQ(failure.where().line(), static_cast<unsigned>(__LINE__ - 5));
        return;
    }
    ADD_FAILURE() << "fail() returned";
}

struct FakeResult {
    bool ok;
    int value;
    std::string err;
    bool has_value() const { return ok; }
    const std::string& error() const { return err; }
    const int& operator*() const { return value; }
};

TEST(ExpectOk, GivesTheValueOrFailsWithContext) {
    const int value = TR_EXPECT_OK(FakeResult{true, 5, ""}, "ingest");
    EXPECT_EQ(value, 5);
    try {
        (void)TR_EXPECT_OK(FakeResult{false, 0, "NotFound"}, "ingest");
        ADD_FAILURE() << "no failure";
    } catch (const TestFailure& failure) {
        EXPECT_EQ(failure.message(), "ingest: \"NotFound\"");
    }
}

}  // namespace
}  // namespace test_runner
