// The checks a test makes. A fatal check (TR_ASSERT*) that does not hold ends
// the test with a failure; a non-fatal one (TR_CHECK*) writes its failure into
// the test's output and lets the test go on, and the test fails when its
// function returns.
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
// An empty message counts as none. A message may also be streamed after the
// check (failure_message.hpp), evaluated only when the check fails:
//
//     TR_CHECK_EQ(cells.size(), 3) << "row " << i;
//
// The templates here only compare; the texts are put together out of line.
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "test_runner/debug_format.hpp"
#include "test_runner/failure.hpp"
#include "test_runner/failure_message.hpp"

namespace test_runner {

namespace detail {

enum class Comparison { eq, ne, lt, le, gt, ge };

// What a failing check stages for its FailureMessage (failure_message.hpp).
void stage_condition(Severity severity, std::string_view condition, std::string_view message,
                     std::source_location where);
// notes: lines after the values (a diff, the first difference), each ending
// in "\n"; empty for none.
void stage_comparison(Severity severity, Comparison comparison, std::string left, std::string right,
                      std::string_view message, std::source_location where, std::string notes);
void stage_near(Severity severity, std::string left, std::string right, std::string tolerance,
                std::string_view message, std::source_location where);
// Called inside the handler of an exception other than the expected one; a
// test failure raised by the expression itself goes on unchanged.
void stage_threw_other(Severity severity, std::string_view expression, std::string_view expected,
                       std::string_view message, std::source_location where);
void stage_threw_nothing(Severity severity, std::string_view expression, std::string_view expected,
                         std::string_view message, std::source_location where);
[[noreturn]] void expect_ok_failed(std::string_view context, std::string_view error,
                                   std::source_location where);
// value is null when the value has no debug text, or when there is no value to
// show (a result of void).
[[noreturn]] void expect_err_failed(std::string_view context, const std::string* value,
                                    std::source_location where);

// "diff:" and a unified diff of the lines of left against right when either
// holds a line break, else nothing.
std::string text_difference(std::string_view left, std::string_view right);

// Sequences and maps whose texts are longer than this get a line naming their
// first difference; shorter ones are compared at a glance.
inline constexpr std::size_t DIFFERENCE_NOTE_WIDTH = 40;

// Integers that compare as numbers whatever their signedness; bool and the
// character types compare as they are.
template <class T>
concept plain_integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                        !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                        !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

template <class L, class R>
concept own_equality = requires(const L& left, const R& right) {
    { left == right } -> std::convertible_to<bool>;
};

// A sequence compared item by item when the two sides have no operator== of
// their own: not a text, nor a type whose items are of its own type (a path).
template <class T>
concept item_sequence = sequence<T> && !text_like<T> && !std::same_as<item_of<T>, T>;

// A character pointer or array: a C string, which compares as the text it
// holds, as its debug text shows it, rather than as an address.
template <class T>
inline constexpr bool pointer_or_array = std::is_pointer_v<T> || std::is_array_v<T>;
template <class T>
using pointed_to = std::remove_cv_t<std::remove_pointer_t<std::decay_t<T>>>;
template <class T>
concept c_string = pointer_or_array<T> && std::same_as<char, pointed_to<T>>;

// The values' own operator== wherever they have one; item by item only where
// they have none (a container against a braced list, vectors of different
// item types), integers as numbers and two C strings as texts (null only
// equal to null).
template <class L, class R>
bool values_equal(const L& left, const R& right) {
    if constexpr (c_string<L> && c_string<R>) {
        const char* l = left;
        const char* r = right;
        return l == nullptr || r == nullptr ? l == r : std::string_view(l) == std::string_view(r);
    } else if constexpr (plain_integer<L> && plain_integer<R>) {
        return std::cmp_equal(left, right);
    } else if constexpr (own_equality<L, R>) {
        return static_cast<bool>(left == right);
    } else if constexpr (item_sequence<L> && item_sequence<R>) {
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

template <class T>
concept map_like = item_sequence<T> && requires {
    typename T::key_type;
    typename T::mapped_type;
};

// Sets and maps whose order means nothing.
template <class T>
concept hashed = requires {
    typename T::hasher;
};

// The index of the first items that differ, or the length of the shorter
// sequence when one is a prefix of the other.
template <class L, class R>
std::size_t first_difference_index(const L& left, const R& right) {
    std::size_t index = 0;
    auto l = std::begin(left);
    auto r = std::begin(right);
    for (; l != std::end(left) && r != std::end(right); ++l, ++r, ++index) {
        if (!values_equal(*l, *r))
            break;
    }
    return index;
}

// The debug text of the first key whose entries differ: in key order for two
// maps of one sorted type, else the first of the left map's keys, then of the
// right map's, that the other map lacks or maps differently.
template <class L, class R>
std::string first_difference_key(const L& left, const R& right) {
    if constexpr (std::same_as<L, R> && requires { left.key_comp(); }) {
        const auto less = left.key_comp();
        auto l = left.begin();
        auto r = right.begin();
        for (; l != left.end() && r != right.end(); ++l, ++r) {
            if (less(l->first, r->first) || !values_equal(l->second, r->second))
                return value_text(l->first);
            if (less(r->first, l->first))
                return value_text(r->first);
        }
        if (l != left.end())
            return value_text(l->first);
        if (r != right.end())
            return value_text(r->first);
    } else if constexpr (
        requires { right.find(left.begin()->first) != right.end(); } &&
        requires { left.find(right.begin()->first) != left.end(); }) {
        for (const auto& [key, value] : left) {
            const auto found = right.find(key);
            if (found == right.end() || !values_equal(value, found->second))
                return value_text(key);
        }
        for (const auto& entry : right) {
            if (left.find(entry.first) == left.end())
                return value_text(entry.first);
        }
    }
    return {};
}

// Whether a text value is a null pointer, which has no lines to compare.
template <class T>
bool null_text(const T& value) {
    if constexpr (std::is_pointer_v<T>)
        return value == nullptr;
    else
        return false;
}

// The lines that a failed equality adds after its values: a line diff of two
// texts that hold line breaks; the first difference of two sequences or maps
// too long to compare at a glance.
template <class L, class R>
std::string difference_notes(const L& left, const R& right, const std::string& left_text,
                             const std::string& right_text) {
    const bool long_values =
        left_text.size() > DIFFERENCE_NOTE_WIDTH || right_text.size() > DIFFERENCE_NOTE_WIDTH;
    if constexpr (text_like<L> && text_like<R>) {
        if (null_text(left) || null_text(right))
            return {};
        return text_difference(std::string_view(left), std::string_view(right));
    } else if constexpr (map_like<L> && map_like<R>) {
        if (!long_values)
            return {};
        std::string key = first_difference_key(left, right);
        return key.empty() ? std::string() : "first difference at key " + key + "\n";
    } else if constexpr (item_sequence<L> && item_sequence<R> && !hashed<L> && !hashed<R>) {
        if (!long_values)
            return {};
        return "first difference at index " + std::to_string(first_difference_index(left, right)) +
               "\n";
    } else {
        return {};
    }
}

// Whether the comparison holds; when not, stages its failure.
template <Comparison C, Severity S, class L, class R>
bool compare(std::source_location where, const L& left, const R& right, std::string_view message) {
    if (holds<C>(left, right))
        return true;
    std::string left_text = value_text(left);
    std::string right_text = value_text(right);
    std::string notes;
    if constexpr (C == Comparison::eq)
        notes = difference_notes(left, right, left_text, right_text);
    stage_comparison(S, C, std::move(left_text), std::move(right_text), message, where,
                     std::move(notes));
    return false;
}

// TR_ASSERT_LT and the other orderings.
template <Comparison C, Severity S, class L, class R>
bool order(std::source_location where, const L& left, const R& right,
           std::string_view message = {}) {
    return compare<C, S>(where, left, right, message);
}

// TR_ASSERT_EQ and TR_ASSERT_NE, whose right side may also be a braced list.
template <Comparison C, Severity S, class L, class R>
bool equality(std::source_location where, const L& left, const R& right,
              std::string_view message = {}) {
    return compare<C, S>(where, left, right, message);
}

// A list of plain items, compared as they are: {"a", "b"} against strings.
template <Comparison C, Severity S, class L, class T>
bool equality(std::source_location where, const L& left, std::initializer_list<T> right,
              std::string_view message = {}) {
    return compare<C, S>(where, left, right, message);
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

template <Comparison C, Severity S, sequence L>
bool equality(std::source_location where, const L& left, BracedList<item_of<L>> right,
              std::string_view message = {}) {
    return compare<C, S>(where, left, right, message);
}

template <Severity S, class Condition>
bool condition_holds(std::source_location where, std::string_view written,
                     const Condition& condition, std::string_view message = {}) {
    if (static_cast<bool>(condition))
        return true;
    stage_condition(S, written, message, where);
    return false;
}

template <class T>
concept near_operand = std::is_arithmetic_v<T> && !std::same_as<T, bool>;

template <Severity S, near_operand L, near_operand R, near_operand T>
bool near(std::source_location where, const L& left, const R& right, const T& tolerance,
          std::string_view message = {}) {
    // In double at least; equal values (infinities among them) are near, NaN
    // is near nothing.
    using F = std::common_type_t<L, R, T, double>;
    const F l = static_cast<F>(left);
    const F r = static_cast<F>(right);
    const F t = static_cast<F>(tolerance);
    if (l == r || (l > r ? l - r : r - l) <= t)
        return true;
    stage_near(S, debug_text(left), debug_text(right), debug_text(tolerance), message, where);
    return false;
}

// TR_ASSERT_THROWS and TR_CHECK_THROWS are a loop of at most two steps: the
// first evaluates the expression, inside the macro's own try block (a lambda
// could not name every local, structured bindings among them, with every
// compiler); the second, only when the expected exception did not come, is the
// else branch that takes the streamed message and raises the failure.
class ThrowsCheck {
public:
    ThrowsCheck(Severity severity, std::source_location where, std::string_view expression,
                std::string_view expected, std::string_view message)
        : severity_(severity),
          where_(where),
          expression_(expression),
          expected_(expected),
          message_(message) {}

    bool running() const { return step_ != Step::done; }
    bool evaluating() const { return step_ == Step::evaluate; }
    void caught() { caught_ = true; }
    // Inside the handler of another exception.
    void threw_other() {
        stage_threw_other(severity_, expression_, expected_, message_, where_);
        staged_ = true;
    }
    void next() {
        if (step_ == Step::evaluate && !caught_) {
            if (!staged_)
                stage_threw_nothing(severity_, expression_, expected_, message_, where_);
            step_ = Step::raise;
        } else {
            step_ = Step::done;
        }
    }

private:
    enum class Step { evaluate, raise, done };

    Severity severity_;
    std::source_location where_;
    std::string_view expression_;
    std::string_view expected_;
    // A copy: the message may be a temporary of the loop's first statement.
    std::string message_;
    Step step_ = Step::evaluate;
    bool caught_ = false;
    bool staged_ = false;
};

// The value (or error) of a result: a reference into a result that outlives
// the check, an object of its own out of a temporary one.
template <class Result, class Part>
using taken_t =
    std::conditional_t<std::is_lvalue_reference_v<Result>, Part, std::remove_cvref_t<Part>>;

template <class Result>
decltype(auto) expect_ok(std::source_location where, Result&& result, std::string_view context) {
    if (!result.has_value())
        expect_ok_failed(context, value_text(result.error()), where);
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
                const std::string value = value_text(*result);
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

#define TR_DETAIL_FATAL ::test_runner::detail::Severity::fatal
#define TR_DETAIL_NONFATAL ::test_runner::detail::Severity::nonfatal

// The text is stringified by the check's own macro: an argument passed on to
// another macro would be expanded first.
#define TR_DETAIL_CONDITION(severity, text, ...)                                            \
    ::test_runner::detail::condition_holds<severity>(std::source_location::current(), text, \
                                                     __VA_ARGS__) TR_DETAIL_RAISE_UNLESS_HELD
#define TR_DETAIL_EQUALITY(comparison, severity, ...)                                         \
    ::test_runner::detail::equality<::test_runner::detail::Comparison::comparison, severity>( \
        std::source_location::current(), __VA_ARGS__) TR_DETAIL_RAISE_UNLESS_HELD
#define TR_DETAIL_ORDER(comparison, severity, ...)                                         \
    ::test_runner::detail::order<::test_runner::detail::Comparison::comparison, severity>( \
        std::source_location::current(), __VA_ARGS__) TR_DETAIL_RAISE_UNLESS_HELD
#define TR_DETAIL_NEAR(severity, ...)                                                   \
    ::test_runner::detail::near<severity>(std::source_location::current(), __VA_ARGS__) \
        TR_DETAIL_RAISE_UNLESS_HELD
// The text of the expression is made by the check's own macro, and the
// expression comes in parentheses: an argument passed on to another macro is
// expanded first, and a check in the expression would be split at its commas.
#define TR_DETAIL_THROWS(severity, text, parenthesized_expression, ...) \
    for (::test_runner::detail::ThrowsCheck tr_throws{                  \
             severity, std::source_location::current(), text,           \
             TR_DETAIL_CHECK_TEXT(TR_DETAIL_CHECK_FIRST(__VA_ARGS__)),  \
             ::std::string_view{TR_DETAIL_CHECK_REST(__VA_ARGS__)}};    \
         tr_throws.running(); tr_throws.next())                         \
        if (tr_throws.evaluating()) {                                   \
            try {                                                       \
                static_cast<void>(parenthesized_expression);            \
            } catch (const TR_DETAIL_CHECK_FIRST(__VA_ARGS__)&) {       \
                tr_throws.caught();                                     \
            } catch (...) {                                             \
                tr_throws.threw_other();                                \
            }                                                           \
        } else                                                          \
            ::test_runner::detail::RaiseFailure{} = ::test_runner::detail::FailureMessage {}

// Fails unless the condition holds: "assertion failed: " and the condition as
// written, or with a message the message alone.
#define TR_ASSERT(...) TR_DETAIL_CONDITION(TR_DETAIL_FATAL, #__VA_ARGS__, __VA_ARGS__)

// Fail with "assertion `left OP right` failed", then the two values in debug
// form, unless the comparison holds. Integers compare as numbers whatever their
// signedness (size_t 0 is not equal to -1). EQ and NE use the values' own
// operator==; values without one that are sequences compare by length and
// items, so the right side may be a braced list: TR_ASSERT_EQ(keys, {"a", "b"}),
// TR_ASSERT_EQ(keys, {}). A failed EQ of two texts that hold line breaks adds a
// line diff; of two long sequences or maps, their first difference.
// The arguments are split by the compiler, not the preprocessor, so braced
// lists may hold commas.
#define TR_ASSERT_EQ(...) TR_DETAIL_EQUALITY(eq, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_ASSERT_NE(...) TR_DETAIL_EQUALITY(ne, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_ASSERT_LT(...) TR_DETAIL_ORDER(lt, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_ASSERT_LE(...) TR_DETAIL_ORDER(le, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_ASSERT_GT(...) TR_DETAIL_ORDER(gt, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_ASSERT_GE(...) TR_DETAIL_ORDER(ge, TR_DETAIL_FATAL, __VA_ARGS__)

// TR_ASSERT_NEAR(left, right, tolerance): fails unless |left - right| <=
// tolerance, with "assertion `|left - right| <= tolerance` failed" and the three
// values. Equal values are near (inf and inf); NaN is near nothing.
#define TR_ASSERT_NEAR(...) TR_DETAIL_NEAR(TR_DETAIL_FATAL, __VA_ARGS__)

// TR_ASSERT_THROWS(expression, ExceptionType): fails unless the expression
// throws an ExceptionType (or a type derived from it), naming what it threw
// instead: nothing, another exception with its what(), or a type that is no
// std::exception. A failed check inside the expression fails the test as it is.
// A statement, not an expression; the type is split from the message by the
// preprocessor, so a type whose name holds a comma needs an alias.
#define TR_ASSERT_THROWS(expression, ...) \
    TR_DETAIL_THROWS(TR_DETAIL_FATAL, #expression, (expression), __VA_ARGS__)

// The non-fatal twins: the same arguments, evaluation and comparison rules, and
// the same lines in the failure, written into the test's output after "check
// failed at {file}:{line}:{col}:"; the test goes on, and fails when its function
// returns ("1 check failed", "{n} checks failed", at the first of them).
#define TR_CHECK(...) TR_DETAIL_CONDITION(TR_DETAIL_NONFATAL, #__VA_ARGS__, __VA_ARGS__)
#define TR_CHECK_EQ(...) TR_DETAIL_EQUALITY(eq, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_NE(...) TR_DETAIL_EQUALITY(ne, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_LT(...) TR_DETAIL_ORDER(lt, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_LE(...) TR_DETAIL_ORDER(le, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_GT(...) TR_DETAIL_ORDER(gt, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_GE(...) TR_DETAIL_ORDER(ge, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_NEAR(...) TR_DETAIL_NEAR(TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_THROWS(expression, ...) \
    TR_DETAIL_THROWS(TR_DETAIL_NONFATAL, #expression, (expression), __VA_ARGS__)

// The value of an expected-like result (has_value(), error(), operator*), or a
// failure "{context}: " + the error's debug text. From a temporary result the
// value is moved out; from a named one it is a reference into it. It gives a
// value, so it takes no streamed message.
#define TR_EXPECT_OK(...) \
    ::test_runner::detail::expect_ok(std::source_location::current(), __VA_ARGS__)

// The error of an expected-like result, or a failure "{context}: expected an
// error, but it succeeded" + " with " and the value in debug form, when it has
// one.
#define TR_EXPECT_ERR(...) \
    ::test_runner::detail::expect_err(std::source_location::current(), __VA_ARGS__)
