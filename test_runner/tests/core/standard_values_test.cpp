// Debug texts of values of the standard library beyond texts, numbers and
// sequences: tuples, variants, durations, file system paths.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "test_runner/debug_format.hpp"

namespace test_runner {
namespace {

// Has neither a debug_text nor an operator<<, so it serves as the part that cannot be shown in the
// assertions at the end.
struct Opaque {};

// A variant that lost its value to an exception.
struct ThrowsOnCopy {
    // Declaring the copy constructor suppresses the implicit default one, so it is asked for here.
    ThrowsOnCopy() = default;
    // With a copy constructor declared there is no implicit move, so moving a value throws as
    // well.
    ThrowsOnCopy(const ThrowsOnCopy& /*other*/) { throw std::runtime_error("no copy"); }
    // std::variant accepts an assignment from this type only if the type can be both constructed
    // and assigned.
    ThrowsOnCopy& operator=(const ThrowsOnCopy&) = default;
};
// Makes a variant with this alternative formattable. It also hides the library's debug_text from
// unqualified calls in this namespace, so the tests name test_runner:: in full.
std::string debug_text(const ThrowsOnCopy& /*value*/) {
    return "ThrowsOnCopy";
}

TEST(DebugText, StandardValues) {
    using namespace std::chrono_literals;
    using Minutes = std::chrono::minutes;
    struct Case {
        const char* value;
        std::string text;
        std::string expected;
    };
    // The texts are made while the table is built; the loop only compares them. A duration whose
    // period has no suffix of its own shows the period in seconds in brackets: a week is 7 * 24 *
    // 3600 = 604800 seconds, hence 1[604800]s. A count held in a double keeps its decimal point,
    // so 2 reads 2.0s.
    const std::vector<Case> cases = {
        {"tuple", test_runner::debug_text(std::make_tuple(1, std::string("a"), 2.5)),
         R"((1, "a", 2.5))"},
        {"tuple of one", test_runner::debug_text(std::make_tuple('x')), R"(("x"))"},
        {"empty tuple", test_runner::debug_text(std::tuple<>()), "()"},
        {"tuple in a vector",
         test_runner::debug_text(std::vector<std::tuple<int, bool>>{{1, true}, {2, false}}),
         "[(1, true), (2, false)]"},
        {"pair of a tuple", test_runner::debug_text(std::make_pair(std::tuple(1), 2)), "((1), 2)"},
        {"variant", test_runner::debug_text(std::variant<int, std::string>("text")), R"("text")"},
        {"variant of a number", test_runner::debug_text(std::variant<int, std::string>(7)), "7"},
        {"monostate", test_runner::debug_text(std::monostate{}), "()"},
        {"variant of monostate", test_runner::debug_text(std::variant<std::monostate, int>()),
         "()"},
        {"optional variant", test_runner::debug_text(std::optional<std::variant<int, double>>(1.5)),
         "some(1.5)"},
        {"nanoseconds", test_runner::debug_text(std::chrono::nanoseconds{5}), "5ns"},
        {"microseconds", test_runner::debug_text(std::chrono::microseconds{10}), "10us"},
        {"milliseconds", test_runner::debug_text(250ms), "250ms"},
        {"seconds", test_runner::debug_text(3s), "3s"},
        {"negative seconds", test_runner::debug_text(-3s), "-3s"},
        {"minutes", test_runner::debug_text(Minutes{2}), "2min"},
        {"hours", test_runner::debug_text(std::chrono::hours{1}), "1h"},
        {"days", test_runner::debug_text(std::chrono::days{7}), "7d"},
        {"weeks", test_runner::debug_text(std::chrono::weeks{1}), "1[604800]s"},
        {"thirds of a second",
         test_runner::debug_text(std::chrono::duration<int, std::ratio<1, 3>>{2}), "2[1/3]s"},
        {"seconds counted in double", test_runner::debug_text(std::chrono::duration<double>{2.5}),
         "2.5s"},
        {"whole seconds counted in double",
         test_runner::debug_text(std::chrono::duration<double>{2}), "2.0s"},
        {"path", test_runner::debug_text(std::filesystem::path("dir/file.txt")),
         R"("dir/file.txt")"},
        {"path with quotes, a backslash and a tab",
         test_runner::debug_text(std::filesystem::path("a \"b\"\\c\td")), R"("a \"b\"\\c\td")"},
        {"empty path", test_runner::debug_text(std::filesystem::path()), R"("")"},
        {"paths in a vector",
         test_runner::debug_text(std::vector<std::filesystem::path>{"a", "b/c"}),
         R"(["a", "b/c"])"},
        {"map of durations",
         test_runner::debug_text(std::map<std::string, std::chrono::seconds>{{"boot", 4s}}),
         R"([("boot", 4s)])"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, c.expected) << c.value;
    }
}

TEST(DebugText, VariantWithoutAValue) {
    // Starts out holding the int 0, its first alternative.
    std::variant<int, ThrowsOnCopy> valueless;
    const ThrowsOnCopy throws;
    // The copy may throw and so may a move, so the variant builds the new value in place: it
    // destroys the int first, then the constructor throws and nothing is left to hold. With a move
    // that cannot throw, it would copy to a temporary first and keep the int.
    EXPECT_THROW(valueless = throws, std::runtime_error);
    // Stops here if a value survived, as the text below would then be that value's.
    ASSERT_TRUE(valueless.valueless_by_exception());
    EXPECT_EQ(test_runner::debug_text(valueless), "valueless");
}

// A value is shown only when all its parts can be.
static_assert(!debug_formattable<Opaque>);
static_assert(!debug_formattable<std::tuple<int, Opaque>>);
// The type decides, not the value held: one alternative that cannot be shown rules out the variant
// even while it holds the int.
static_assert(!debug_formattable<std::variant<Opaque, int>>);
// A duration is shown through its count, so the count's type must be formattable too.
static_assert(!debug_formattable<std::chrono::duration<Opaque>>);
// The rule reaches through nested types, down to the alternatives of a variant inside a tuple.
static_assert(debug_formattable<std::tuple<int, std::variant<std::monostate, std::string>>>);

}  // namespace
}  // namespace test_runner
