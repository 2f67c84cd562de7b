// The value-or-error result type.
#include "sync/expected.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace gi = service::sync::github_ingest;

// Exercises gi::Expected, which holds either a value or an error. A value converts in directly,
// while an error is wrapped first, and has_value() or the bool conversion tells which one is held.
// Calling value() on an error throws an exception that carries the error. The void form follows
// the same rules without a value.
TEST(Expected, HoldsAValue) {
    gi::Expected<std::string, int> result = std::string("text");
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(static_cast<bool>(result));
    EXPECT_EQ(result.value(), "text");
    EXPECT_EQ(*result, "text");
    EXPECT_EQ(result->size(), 4U);
    EXPECT_EQ(result.value_or("other"), "text");
}

TEST(Expected, HoldsAnError) {
    const gi::Expected<std::string, int> result = gi::unexpected(7);
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(static_cast<bool>(result));
    EXPECT_EQ(result.error(), 7);
    EXPECT_EQ(result.value_or("other"), "other");
}

TEST(Expected, ValueOnAnErrorThrowsCarryingTheError) {
    const gi::Expected<int, std::string> result = gi::Unexpected(std::string("bad"));
    try {
        (void)result.value();
        // Reached only if value() does not throw; without it the test would pass with nothing
        // checked.
        FAIL() << "value() returned";
    } catch (const gi::BadExpectedAccess<std::string>& e) {
        EXPECT_EQ(e.error(), "bad");
    }
}

TEST(Expected, DefaultConstructedHoldsADefaultValue) {
    const gi::Expected<std::vector<int>, int> result;
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->empty());
}

TEST(Expected, SameTypeForValueAndErrorStaysApart) {
    // Both sides are strings here, so the wrapper and not the type decides which side is filled.
    const gi::Expected<std::string, std::string> value = std::string("v");
    const gi::Expected<std::string, std::string> error = gi::unexpected(std::string("e"));
    EXPECT_TRUE(value.has_value());
    EXPECT_EQ(*value, "v");
    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(error.error(), "e");
    EXPECT_NE(value, error);
}

TEST(Expected, MovesOutValueAndError) {
    gi::Expected<std::unique_ptr<int>, std::unique_ptr<int>> value = std::make_unique<int>(1);
    // A unique_ptr cannot be copied, so this compiles only if value() on an rvalue lets its
    // content be moved out; error() below is held to the same.
    const std::unique_ptr<int> moved_value = std::move(value).value();
    EXPECT_EQ(*moved_value, 1);

    gi::Expected<std::unique_ptr<int>, std::unique_ptr<int>> error =
        gi::unexpected(std::make_unique<int>(2));
    const std::unique_ptr<int> moved_error = std::move(error).error();
    EXPECT_EQ(*moved_error, 2);
}

TEST(Expected, Comparisons) {
    using Result = gi::Expected<int, std::string>;
    EXPECT_EQ(Result(1), Result(1));
    EXPECT_NE(Result(1), Result(2));
    EXPECT_EQ(Result(gi::unexpected(std::string("e"))), Result(gi::unexpected(std::string("e"))));
    EXPECT_NE(Result(gi::unexpected(std::string("e"))), Result(gi::unexpected(std::string("f"))));
    // A wrapped error can be compared directly, and a held value never equals one.
    EXPECT_TRUE(Result(gi::unexpected(std::string("e"))) == gi::unexpected(std::string("e")));
    EXPECT_FALSE(Result(1) == gi::unexpected(std::string("e")));
}

TEST(ExpectedVoid, SuccessAndError) {
    const gi::Expected<void, int> ok;
    EXPECT_TRUE(ok.has_value());
    EXPECT_NO_THROW(ok.value());

    const gi::Expected<void, int> failed = gi::unexpected(3);
    EXPECT_FALSE(static_cast<bool>(failed));
    EXPECT_EQ(failed.error(), 3);
    EXPECT_THROW(failed.value(), gi::BadExpectedAccess<int>);
    EXPECT_EQ(failed, gi::unexpected(3));
    EXPECT_NE(ok, failed);
    // The outer parentheses shield the comma between the template arguments from the macro.
    EXPECT_EQ(ok, (gi::Expected<void, int>()));
}

}  // namespace
