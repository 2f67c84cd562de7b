// The checks a test makes; each ends in a test failure when it does not hold.
//
// Every check evaluates each of its arguments exactly once, and takes an
// optional message of the author's own as its last argument (a string, a string
// view or a literal), which the failure shows after the first line:
//
//     TR_ASSERT_EQ(outcome.recipients.size(), 1, "the bad row is skipped");
//
// fails with
//
//     assertion `left == right` failed: the bad row is skipped
//       left: 2
//      right: 1
//
// An empty message counts as none. The templates here only compare; the texts
// are put together out of line.
#pragma once

#include <concepts>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "test_runner/debug_format.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace detail {

enum class Comparison { eq, ne, lt, le, gt, ge };

// What the failing checks raise, each through fail() with the check's place.
[[noreturn]] void condition_failed(std::string_view condition, std::string_view message,
                                   std::source_location where);
[[noreturn]] void comparison_failed(Comparison comparison, std::string_view left,
                                    std::string_view right, std::string_view message,
                                    std::source_location where);
[[noreturn]] void near_failed(std::string_view left, std::string_view right,
                              std::string_view tolerance, std::string_view message,
                              std::source_location where);
// Called inside the handler of an exception other than the expected one; a
// test failure raised by the expression itself goes on unchanged.
[[noreturn]] void threw_other(std::string_view expression, std::string_view expected,
                              std::string_view message, std::source_location where);
[[noreturn]] void threw_nothing(std::string_view expression, std::string_view expected,
                                std::string_view message, std::source_location where);
[[noreturn]] void expect_ok_failed(std::string_view context, std::string_view error,
                                   std::source_location where);
// value is null when the value has no debug text, or when there is no value to
// show (a result of void).
[[noreturn]] void expect_err_failed(std::string_view context, const std::string* value,
                                    std::source_location where);

// Integers that compare as numbers whatever their signedness; bool and the
// character types compare as they are.
template <class T>
concept plain_integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                        !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                        !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

template <class L, class R>
bool values_equal(const L& left, const R& right) {
    if constexpr (plain_integer<L> && plain_integer<R>) {
        return std::cmp_equal(left, right);
    } else if constexpr (sequence<L> && sequence<R> && !text_like<L> && !text_like<R>) {
        auto l = std::begin(left);
        auto r = std::begin(right);
        for (; l != std::end(left) && r != std::end(right); ++l, ++r) {
            if (!values_equal(*l, *r))
                return false;
        }
        return l == std::end(left) && r == std::end(right);
    } else {
        return left == right;
    }
}

template <Comparison C, class L, class R>
bool holds(const L& left, const R& right) {
    using enum Comparison;
    if constexpr (C == eq) {
        return values_equal(left, right);
    } else if constexpr (C == ne) {
        return !values_equal(left, right);
    } else if constexpr (plain_integer<L> && plain_integer<R>) {
        if constexpr (C == lt)
            return std::cmp_less(left, right);
        else if constexpr (C == le)
            return std::cmp_less_equal(left, right);
        else if constexpr (C == gt)
            return std::cmp_greater(left, right);
        else
            return std::cmp_greater_equal(left, right);
    } else {
        if constexpr (C == lt)
            return left < right;
        else if constexpr (C == le)
            return left <= right;
        else if constexpr (C == gt)
            return left > right;
        else
            return left >= right;
    }
}

template <Comparison C, class L, class R>
void check_comparison(std::source_location where, const L& left, const R& right,
                      std::string_view message) {
    if (!holds<C>(left, right))
        comparison_failed(C, debug_text(left), debug_text(right), message, where);
}

// TR_ASSERT_LT and the other orderings.
template <Comparison C, class L, class R>
void order(std::source_location where, const L& left, const R& right,
           std::string_view message = {}) {
    check_comparison<C>(where, left, right, message);
}

// TR_ASSERT_EQ and TR_ASSERT_NE, whose right side may also be a braced list.
template <Comparison C, class L, class R>
void equality(std::source_location where, const L& left, const R& right,
              std::string_view message = {}) {
    check_comparison<C>(where, left, right, message);
}

// A list of plain items, compared as they are: {"a", "b"} against strings.
template <Comparison C, class L, class T>
void equality(std::source_location where, const L& left, std::initializer_list<T> right,
              std::string_view message = {}) {
    check_comparison<C>(where, left, right, message);
}

// A list that does not give its items a type of its own, {} or a list of
// braced items, takes the item type of the left side. Taking one is a
// user-defined conversion, so the overload above wins wherever it applies.
template <class T>
class BracedList {
public:
    BracedList() = default;
    // NOLINTNEXTLINE(google-explicit-constructor)
    BracedList(std::initializer_list<T> items) : items_(items) {}

    const T* begin() const { return items_.begin(); }
    const T* end() const { return items_.end(); }

private:
    std::initializer_list<T> items_;
};

template <Comparison C, sequence L>
void equality(std::source_location where, const L& left, BracedList<item_of<L>> right,
              std::string_view message = {}) {
    check_comparison<C>(where, left, right, message);
}

template <class Condition>
void assert_that(std::source_location where, std::string_view written, const Condition& condition,
                 std::string_view message = {}) {
    if (!static_cast<bool>(condition))
        condition_failed(written, message, where);
}

template <class T>
concept near_operand = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

template <near_operand L, near_operand R, near_operand T>
void assert_near(std::source_location where, const L& left, const R& right, const T& tolerance,
                 std::string_view message = {}) {
    // In double at least; equal values (infinities among them) are near, NaN
    // is near nothing.
    using F = std::common_type_t<L, R, T, double>;
    const F l = static_cast<F>(left);
    const F r = static_cast<F>(right);
    const F t = static_cast<F>(tolerance);
    if (!(l == r || (l > r ? l - r : r - l) <= t))
        near_failed(debug_text(left), debug_text(right), debug_text(tolerance), message, where);
}

// The value (or error) of a result: a reference into a result that outlives
// the check, an object of its own out of a temporary one.
template <class Result, class Part>
using taken_t =
    std::conditional_t<std::is_lvalue_reference_v<Result>, Part, std::remove_cvref_t<Part>>;

template <class Result>
decltype(auto) expect_ok(std::source_location where, Result&& result, std::string_view context) {
    if (!result.has_value())
        expect_ok_failed(context, debug_text(result.error()), where);
    // A result of nothing (no operator*, or one of void) gives nothing.
    if constexpr (requires { *result; }) {
        using Value = taken_t<Result, decltype(*std::forward<Result>(result))>;
        return static_cast<Value>(*std::forward<Result>(result));
    }
}

template <class Result>
auto expect_err(std::source_location where, Result&& result, std::string_view context)
    -> taken_t<Result, decltype(std::forward<Result>(result).error())> {
    if (result.has_value()) {
        if constexpr (requires { *result; }) {
            using Value = std::remove_cvref_t<decltype(*result)>;
            if constexpr (!std::is_void_v<Value> && debug_formattable<Value>) {
                const std::string value = debug_text(*result);
                expect_err_failed(context, &value, where);
            }
        }
        expect_err_failed(context, nullptr, where);
    }
    return std::forward<Result>(result).error();
}

}  // namespace detail

}  // namespace test_runner

#define TR_DETAIL_CHECK_FIRST(first, ...) first
#define TR_DETAIL_CHECK_REST(first, ...) __VA_ARGS__
#define TR_DETAIL_CHECK_TEXT(...) TR_DETAIL_CHECK_TEXT_(__VA_ARGS__)
#define TR_DETAIL_CHECK_TEXT_(...) #__VA_ARGS__

// Fails unless the condition holds: "assertion failed: " and the condition as
// written, or with a message the message alone.
#define TR_ASSERT(...) \
    ::test_runner::detail::assert_that(std::source_location::current(), #__VA_ARGS__, __VA_ARGS__)

// Fail with "assertion `left OP right` failed", then the two values in debug
// form, unless the comparison holds. Integers compare as numbers whatever their
// signedness (size_t 0 is not equal to -1). For EQ and NE, sequences compare by
// length and items, and the right side may be a braced list:
// TR_ASSERT_EQ(keys, {"a", "b"}), TR_ASSERT_EQ(keys, {}).
// The arguments are split by the compiler, not the preprocessor, so braced
// lists may hold commas.
#define TR_ASSERT_EQ(...)                                                   \
    ::test_runner::detail::equality<::test_runner::detail::Comparison::eq>( \
        std::source_location::current(), __VA_ARGS__)
#define TR_ASSERT_NE(...)                                                   \
    ::test_runner::detail::equality<::test_runner::detail::Comparison::ne>( \
        std::source_location::current(), __VA_ARGS__)
#define TR_ASSERT_LT(...)                                                \
    ::test_runner::detail::order<::test_runner::detail::Comparison::lt>( \
        std::source_location::current(), __VA_ARGS__)
#define TR_ASSERT_LE(...)                                                \
    ::test_runner::detail::order<::test_runner::detail::Comparison::le>( \
        std::source_location::current(), __VA_ARGS__)
#define TR_ASSERT_GT(...)                                                \
    ::test_runner::detail::order<::test_runner::detail::Comparison::gt>( \
        std::source_location::current(), __VA_ARGS__)
#define TR_ASSERT_GE(...)                                                \
    ::test_runner::detail::order<::test_runner::detail::Comparison::ge>( \
        std::source_location::current(), __VA_ARGS__)

// TR_ASSERT_NEAR(left, right, tolerance): fails unless |left - right| <=
// tolerance, with "assertion `|left - right| <= tolerance` failed" and the three
// values. Equal values are near (inf and inf); NaN is near nothing.
#define TR_ASSERT_NEAR(...) \
    ::test_runner::detail::assert_near(std::source_location::current(), __VA_ARGS__)

// TR_ASSERT_THROWS(expression, ExceptionType): fails unless the expression
// throws an ExceptionType (or a type derived from it), naming what it threw
// instead: nothing, another exception with its what(), or a type that is no
// std::exception. A failed check inside the expression fails the test as it is.
// A statement, not an expression; the type is split from the message by the
// preprocessor, so a type whose name holds a comma needs an alias.
#define TR_ASSERT_THROWS(expression, ...)                                                          \
    do {                                                                                           \
        const std::source_location tr_where = std::source_location::current();                     \
        const ::std::string tr_message{TR_DETAIL_CHECK_REST(__VA_ARGS__)};                         \
        bool tr_caught = false;                                                                    \
        try {                                                                                      \
            static_cast<void>(expression);                                                         \
        } catch (const TR_DETAIL_CHECK_FIRST(__VA_ARGS__)&) {                                      \
            tr_caught = true;                                                                      \
        } catch (...) {                                                                            \
            ::test_runner::detail::threw_other(                                                    \
                #expression, TR_DETAIL_CHECK_TEXT(TR_DETAIL_CHECK_FIRST(__VA_ARGS__)), tr_message, \
                tr_where);                                                                         \
        }                                                                                          \
        if (!tr_caught)                                                                            \
            ::test_runner::detail::threw_nothing(                                                  \
                #expression, TR_DETAIL_CHECK_TEXT(TR_DETAIL_CHECK_FIRST(__VA_ARGS__)), tr_message, \
                tr_where);                                                                         \
    } while (false)

// The value of an expected-like result (has_value(), error(), operator*), or a
// failure "{context}: " + the error's debug text. From a temporary result the
// value is moved out; from a named one it is a reference into it.
#define TR_EXPECT_OK(...) \
    ::test_runner::detail::expect_ok(std::source_location::current(), __VA_ARGS__)

// The error of an expected-like result, or a failure "{context}: expected an
// error, but it succeeded" + " with " and the value in debug form, when it has
// one.
#define TR_EXPECT_ERR(...) \
    ::test_runner::detail::expect_err(std::source_location::current(), __VA_ARGS__)
