/*
 * Checks what TR_TEST puts into the runner's list of tests: name, place in the source, function
 * and options. The macros at the top register their tests before main runs, and the GoogleTest
 * cases below look the descriptors up by name and compare their fields. The list also holds tests
 * registered by a second file, which shows that sorting does not depend on the file. One case
 * calls a registered function directly to prove that it is the body written after the macro.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "test_runner/test_runner.hpp"

namespace {

// Counts runs of the body of zeta_plain, the one effect by which a test can see that it was
// called.
int calls_of_plain = 0;

// Must stay directly above the macro, since __LINE__ + 1 has to be the line of TR_TEST.
constexpr std::size_t PLAIN_LINE = __LINE__ + 1;
TR_TEST(zeta_plain) {
    ++calls_of_plain;
}

// The macro four columns in: the name's columns move with it.
// clang-format off
constexpr std::size_t INDENTED_LINE = __LINE__ + 1;
    TR_TEST(indented_four_columns) {}
// clang-format on

TR_TEST(ignored_with_message, test_runner::ignored("needs network")) {}
// Sets the flag but leaves the message without a value, which is not the same as an empty message.
TR_TEST(ignored_without_message, test_runner::ignored()) {}
TR_TEST(must_fail, test_runner::should_panic()) {}
TR_TEST(must_fail_with_text, test_runner::should_panic("invalid digit")) {}
// Two options on one test: neither may undo what the other has set.
TR_TEST(slow_and_ignored, test_runner::kind(test_runner::TestType::integration),
        test_runner::ignored("slow")) {}

// Throws for an unknown name instead of returning null, so callers can use the result unchecked.
const test_runner::TestDescriptor& registered(std::string_view name) {
    const auto tests = test_runner::registered_tests();
    const auto found = std::find_if(tests.begin(), tests.end(),
                                    [&](const auto& test) { return test.name == name; });
    if (found == tests.end())
        throw std::runtime_error("not registered: " + std::string(name));
    return *found;
}

TEST(Registration, TheListIsSortedByNameWhateverTheFileOrder) {
    std::vector<std::string_view> names;
    for (const auto& test : test_runner::registered_tests())
        names.push_back(test.name);
    const std::vector<std::string_view> expected = {
        "aardvark_from_another_file", "ignored_with_message",     "ignored_without_message",
        "indented_four_columns",      "middle_from_another_file", "must_fail",
        "must_fail_with_text",        "slow_and_ignored",         "zeta_plain",
    };
    // Compares the complete list, so adding a TR_TEST to either file means adding its name above,
    // in sorted place.
    EXPECT_EQ(names, expected);
}

TEST(Registration, ThePlaceIsThatOfTheNameInTheSource) {
    const auto& plain = registered("zeta_plain");
    EXPECT_EQ(plain.source_path, "test_runner/tests/registration/registration_test.cpp");
    EXPECT_EQ(plain.start_line, PLAIN_LINE);
    EXPECT_EQ(plain.end_line, PLAIN_LINE);
    // "TR_TEST(" takes 8 characters and columns count from 1, hence 9. The end is exclusive: 9 +
    // 10 = 19.
    EXPECT_EQ(plain.start_col, 9U);
    EXPECT_EQ(plain.end_col, 9U + std::string_view("zeta_plain").size());

    const auto& indented = registered("indented_four_columns");
    EXPECT_EQ(indented.start_line, INDENTED_LINE);
    // Four columns of indentation move the start from 9 to 13, which is why the formatter is
    // switched off around that macro.
    EXPECT_EQ(indented.start_col, 13U);
    EXPECT_EQ(indented.end_col, 13U + std::string_view("indented_four_columns").size());
}

TEST(Registration, TheFunctionIsTheBodyAfterTheMacro) {
    const auto& plain = registered("zeta_plain");
    ASSERT_NE(plain.test_fn, nullptr);
    // Compares with the count before the call, so earlier runs of the body do no harm.
    const int before = calls_of_plain;
    plain.test_fn();
    EXPECT_EQ(calls_of_plain, before + 1);
}

TEST(Registration, OptionsSetTheirFieldsAndNothingElse) {
    struct Case {
        std::string_view name;
        bool ignore;
        std::optional<std::string_view> ignore_message;
        test_runner::ShouldPanic should_panic;
        test_runner::TestType type;
    };
    using test_runner::ShouldPanic;
    using test_runner::TestType;
    const Case cases[] = {
        {"zeta_plain", false, std::nullopt, ShouldPanic::no(), TestType::unit},
        {"ignored_with_message", true, "needs network", ShouldPanic::no(), TestType::unit},
        {"ignored_without_message", true, std::nullopt, ShouldPanic::no(), TestType::unit},
        {"must_fail", false, std::nullopt, ShouldPanic::yes(), TestType::unit},
        {"must_fail_with_text", false, std::nullopt, ShouldPanic::with_message("invalid digit"),
         TestType::unit},
        {"slow_and_ignored", true, "slow", ShouldPanic::no(), TestType::integration},
        {"aardvark_from_another_file", false, std::nullopt, ShouldPanic::no(),
         TestType::documentation},
    };
    for (const Case& c : cases) {
        const auto& test = registered(c.name);
        EXPECT_EQ(test.ignore, c.ignore) << c.name;
        EXPECT_EQ(test.ignore_message, c.ignore_message) << c.name;
        EXPECT_EQ(test.should_panic, c.should_panic) << c.name;
        EXPECT_EQ(test.test_type, c.type) << c.name;
        // None of the options used here touches these two fields.
        EXPECT_FALSE(test.compile_fail || test.no_run) << c.name;
    }
}

}  // namespace
