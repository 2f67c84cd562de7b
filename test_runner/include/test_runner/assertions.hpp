// The checks a test makes; each ends in a test failure when it does not hold.
#pragma once

#include <concepts>
#include <ranges>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "test_runner/debug_format.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {

namespace detail {

std::string equality_failure_message(std::string_view left, std::string_view right);

template <class L, class R>
bool values_equal(const L& left, const R& right) {
    if constexpr (std::integral<L> && std::integral<R> && !std::same_as<L, bool> &&
                  !std::same_as<R, bool>) {
        return std::cmp_equal(left, right);
    } else if constexpr (std::ranges::input_range<L> && std::ranges::input_range<R> &&
                         !text_like<L> && !text_like<R>) {
        auto l = std::ranges::begin(left);
        auto r = std::ranges::begin(right);
        for (; l != std::ranges::end(left) && r != std::ranges::end(right); ++l, ++r) {
            if (!values_equal(*l, *r))
                return false;
        }
        return l == std::ranges::end(left) && r == std::ranges::end(right);
    } else {
        return left == right;
    }
}

template <class L, class R>
void assert_eq(std::source_location where, const L& left, const R& right) {
    if (!values_equal(left, right)) {
        fail(equality_failure_message(debug_text(left), debug_text(right)), where);
    }
}

template <class Result>
decltype(auto) expect_ok(std::source_location where, Result&& result, std::string_view context) {
    if (!result.has_value()) {
        fail(std::string(context) + ": " + debug_text(result.error()), where);
    }
    return *std::forward<Result>(result);
}

}  // namespace detail

}  // namespace test_runner

// Fails with "assertion `left == right` failed", then the two values in debug
// form, unless they are equal. Sequences compare by length and items.
// The arguments are split by the compiler, not the preprocessor, so braced
// lists may hold commas.
#define TR_ASSERT_EQ(...) \
    ::test_runner::detail::assert_eq(std::source_location::current(), __VA_ARGS__)

// The value of an expected-like result (has_value(), error(), operator*), or a
// failure "{context}: " + the error's debug text.
#define TR_EXPECT_OK(...) \
    ::test_runner::detail::expect_ok(std::source_location::current(), __VA_ARGS__)
