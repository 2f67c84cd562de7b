// Checks beyond the comparisons of assertions.hpp, each a fatal TR_ASSERT_*
// with a non-fatal TR_CHECK_* twin, with an optional message as the last
// argument and a message streamed after it, as every check:
//
// - TR_ASSERT_DOUBLE_EQ(left, right), TR_ASSERT_FLOAT_EQ(left, right): equal
//   within 4 units in the last place of double (float): values that differ
//   only by the rounding of the arithmetic that made them. NaN equals nothing.
//       assertion `left == right within 4 ULPs` failed
//         left: 0.30000000000000004
//        right: 0.31
// - TR_ASSERT_STREQ, _STRNE, _STRCASEEQ, _STRCASENE(left, right): C strings
//   compared as texts, the CASE ones ignoring the case of ASCII letters. A
//   null pointer equals another null pointer and no text; it shows as `null`.
//       assertion `left == right, ignoring case` failed
//         left: "Pens"
//        right: null
// - TR_ASSERT_PRED1(pred, a) ... TR_ASSERT_PRED5(pred, a, b, c, d, e): the
//   predicate, a function, a function object or an overloaded name, holds for
//   the arguments; the failure shows each argument's expression and value:
//       assertion `in_range(price, low, high)` failed
//        price: 250
//          low: 0
//         high: 100
//
// And two functions:
// - test_runner::add_failure(message): a failed non-fatal check at the call
//   site, with the message as its text;
// - test_runner::has_failure(): whether a check of the calling thread's test
//   has failed so far (a non-fatal one, a fatal one on a helper thread, one
//   that GoogleTest reported through the gMock bridge).
#pragma once

#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>

#include "test_runner/debug_format.hpp"
#include "test_runner/failure_message.hpp"

namespace test_runner {

// Records a failed non-fatal check at where: "check failed at {where}:" and
// the message; the test goes on and fails when it returns.
void add_failure(std::string_view message,
                 std::source_location where = std::source_location::current());

// Whether a check of the calling thread's test has failed so far; false on a
// thread of no test.
bool has_failure();

namespace detail {

// Within 4 units in the last place, as GoogleTest's DOUBLE_EQ and FLOAT_EQ.
bool within_four_ulps(double left, double right);
bool within_four_ulps(float left, float right);

void stage_ulps(Severity severity, std::string left, std::string right, std::string_view message,
                std::source_location where);

template <class F, Severity S, class L, class R>
bool float_equal(std::source_location where, const L& left, const R& right,
                 std::string_view message = {}) {
    const F l = static_cast<F>(left);
    const F r = static_cast<F>(right);
    if (within_four_ulps(l, r))
        return true;
    stage_ulps(S, debug_text(l), debug_text(r), message, where);
    return false;
}

enum class TextComparison { eq, ne, case_eq, case_ne };

bool c_strings_hold(TextComparison comparison, const char* left, const char* right);
void stage_c_strings(Severity severity, TextComparison comparison, const char* left,
                     const char* right, std::string_view message, std::source_location where);

template <TextComparison C, Severity S>
bool c_strings(std::source_location where, const char* left, const char* right,
               std::string_view message = {}) {
    if (c_strings_hold(C, left, right))
        return true;
    stage_c_strings(S, C, left, right, message, where);
    return false;
}

// expressions and values: one per argument, in order.
void stage_predicate(Severity severity, std::string_view call, std::string_view message,
                     const std::string_view* expressions, const std::string* values,
                     std::size_t count, std::source_location where);

template <Severity S, std::size_t N, class Predicate, class... Args>
bool predicate_holds(std::source_location where, std::string_view call, std::string_view message,
                     const std::string_view (&expressions)[N], Predicate&& predicate,
                     const Args&... args) {
    static_assert(N == sizeof...(Args));
    if (static_cast<bool>(predicate(args...)))
        return true;
    const std::string values[] = {debug_text(args)...};
    stage_predicate(S, call, message, expressions, values, N, where);
    return false;
}

}  // namespace detail

}  // namespace test_runner

#define TR_DETAIL_FLOAT_EQ(type, severity, ...)                                         \
    ::test_runner::detail::float_equal<type, severity>(std::source_location::current(), \
                                                       __VA_ARGS__) TR_DETAIL_RAISE_UNLESS_HELD
#define TR_DETAIL_C_STRINGS(comparison, severity, ...)                                             \
    ::test_runner::detail::c_strings<::test_runner::detail::TextComparison::comparison, severity>( \
        std::source_location::current(), __VA_ARGS__) TR_DETAIL_RAISE_UNLESS_HELD

#define TR_ASSERT_DOUBLE_EQ(...) TR_DETAIL_FLOAT_EQ(double, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_ASSERT_FLOAT_EQ(...) TR_DETAIL_FLOAT_EQ(float, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_CHECK_DOUBLE_EQ(...) TR_DETAIL_FLOAT_EQ(double, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_FLOAT_EQ(...) TR_DETAIL_FLOAT_EQ(float, TR_DETAIL_NONFATAL, __VA_ARGS__)

#define TR_ASSERT_STREQ(...) TR_DETAIL_C_STRINGS(eq, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_ASSERT_STRNE(...) TR_DETAIL_C_STRINGS(ne, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_ASSERT_STRCASEEQ(...) TR_DETAIL_C_STRINGS(case_eq, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_ASSERT_STRCASENE(...) TR_DETAIL_C_STRINGS(case_ne, TR_DETAIL_FATAL, __VA_ARGS__)
#define TR_CHECK_STREQ(...) TR_DETAIL_C_STRINGS(eq, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_STRNE(...) TR_DETAIL_C_STRINGS(ne, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_STRCASEEQ(...) TR_DETAIL_C_STRINGS(case_eq, TR_DETAIL_NONFATAL, __VA_ARGS__)
#define TR_CHECK_STRCASENE(...) TR_DETAIL_C_STRINGS(case_ne, TR_DETAIL_NONFATAL, __VA_ARGS__)

// The predicate is called through a generic lambda, so that an overloaded
// name or a function template serves as well as a function object. The texts
// of the call and of each argument are made by the check's own macro: an
// argument passed on to another macro would be expanded first.
#define TR_DETAIL_PRED_CALL(predicate)                        \
    [&](const auto&... tr_arguments) -> bool {                \
        return static_cast<bool>(predicate(tr_arguments...)); \
    }
#define TR_DETAIL_PRED_1(severity, call, a_text, predicate, a, ...)                       \
    ::test_runner::detail::predicate_holds<severity>(                                     \
        std::source_location::current(), call, ::std::string_view{__VA_ARGS__}, {a_text}, \
        TR_DETAIL_PRED_CALL(predicate), a) TR_DETAIL_RAISE_UNLESS_HELD
#define TR_DETAIL_PRED_2(severity, call, a_text, b_text, predicate, a, b, ...)                    \
    ::test_runner::detail::predicate_holds<severity>(                                             \
        std::source_location::current(), call, ::std::string_view{__VA_ARGS__}, {a_text, b_text}, \
        TR_DETAIL_PRED_CALL(predicate), a, b) TR_DETAIL_RAISE_UNLESS_HELD
#define TR_DETAIL_PRED_3(severity, call, a_text, b_text, c_text, predicate, a, b, c, ...) \
    ::test_runner::detail::predicate_holds<severity>(                                     \
        std::source_location::current(), call, ::std::string_view{__VA_ARGS__},           \
        {a_text, b_text, c_text}, TR_DETAIL_PRED_CALL(predicate), a, b, c)                \
        TR_DETAIL_RAISE_UNLESS_HELD
#define TR_DETAIL_PRED_4(severity, call, a_text, b_text, c_text, d_text, predicate, a, b, c, d, \
                         ...)                                                                   \
    ::test_runner::detail::predicate_holds<severity>(                                           \
        std::source_location::current(), call, ::std::string_view{__VA_ARGS__},                 \
        {a_text, b_text, c_text, d_text}, TR_DETAIL_PRED_CALL(predicate), a, b, c, d)           \
        TR_DETAIL_RAISE_UNLESS_HELD
#define TR_DETAIL_PRED_5(severity, call, a_text, b_text, c_text, d_text, e_text, predicate, a, b, \
                         c, d, e, ...)                                                            \
    ::test_runner::detail::predicate_holds<severity>(                                             \
        std::source_location::current(), call, ::std::string_view{__VA_ARGS__},                   \
        {a_text, b_text, c_text, d_text, e_text}, TR_DETAIL_PRED_CALL(predicate), a, b, c, d, e)  \
        TR_DETAIL_RAISE_UNLESS_HELD
#define TR_ASSERT_PRED1(predicate, a, ...) \
    TR_DETAIL_PRED_1(TR_DETAIL_FATAL, #predicate "(" #a ")", #a, predicate, a, __VA_ARGS__)
#define TR_ASSERT_PRED2(predicate, a, b, ...)                                                 \
    TR_DETAIL_PRED_2(TR_DETAIL_FATAL, #predicate "(" #a ", " #b ")", #a, #b, predicate, a, b, \
                     __VA_ARGS__)
#define TR_ASSERT_PRED3(predicate, a, b, c, ...)                                         \
    TR_DETAIL_PRED_3(TR_DETAIL_FATAL, #predicate "(" #a ", " #b ", " #c ")", #a, #b, #c, \
                     predicate, a, b, c, __VA_ARGS__)
#define TR_ASSERT_PRED4(predicate, a, b, c, d, ...)                                              \
    TR_DETAIL_PRED_4(TR_DETAIL_FATAL, #predicate "(" #a ", " #b ", " #c ", " #d ")", #a, #b, #c, \
                     #d, predicate, a, b, c, d, __VA_ARGS__)
#define TR_ASSERT_PRED5(predicate, a, b, c, d, e, ...)                                           \
    TR_DETAIL_PRED_5(TR_DETAIL_FATAL, #predicate "(" #a ", " #b ", " #c ", " #d ", " #e ")", #a, \
                     #b, #c, #d, #e, predicate, a, b, c, d, e, __VA_ARGS__)
#define TR_CHECK_PRED1(predicate, a, ...) \
    TR_DETAIL_PRED_1(TR_DETAIL_NONFATAL, #predicate "(" #a ")", #a, predicate, a, __VA_ARGS__)
#define TR_CHECK_PRED2(predicate, a, b, ...)                                                     \
    TR_DETAIL_PRED_2(TR_DETAIL_NONFATAL, #predicate "(" #a ", " #b ")", #a, #b, predicate, a, b, \
                     __VA_ARGS__)
#define TR_CHECK_PRED3(predicate, a, b, c, ...)                                             \
    TR_DETAIL_PRED_3(TR_DETAIL_NONFATAL, #predicate "(" #a ", " #b ", " #c ")", #a, #b, #c, \
                     predicate, a, b, c, __VA_ARGS__)
#define TR_CHECK_PRED4(predicate, a, b, c, d, ...)                                              \
    TR_DETAIL_PRED_4(TR_DETAIL_NONFATAL, #predicate "(" #a ", " #b ", " #c ", " #d ")", #a, #b, \
                     #c, #d, predicate, a, b, c, d, __VA_ARGS__)
#define TR_CHECK_PRED5(predicate, a, b, c, d, e, ...)                                           \
    TR_DETAIL_PRED_5(TR_DETAIL_NONFATAL, #predicate "(" #a ", " #b ", " #c ", " #d ", " #e ")", \
                     #a, #b, #c, #d, #e, predicate, a, b, c, d, e, __VA_ARGS__)
