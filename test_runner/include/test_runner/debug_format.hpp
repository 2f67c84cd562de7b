// Debug text of values, as failed assertions show them: integers in decimal,
// texts as quoted literals, sequences as "[" items ", " "]".
#pragma once

#include <concepts>
#include <optional>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace test_runner {

// The text in double quotes; the double quote, the backslash and control
// characters (below 0x20, and 0x7F) are escaped by a backslash: \n \r \t \0 and
// otherwise \x with two lowercase hexadecimal digits. Other bytes stay as they are.
std::string quoted_literal(std::string_view text);

namespace detail {

template <class T>
concept text_like = std::convertible_to<const T&, std::string_view>;

template <class T>
concept has_adl_debug_text = requires(const T& value) {
    { debug_text(value) } -> std::convertible_to<std::string>;
};

template <class T>
concept streamable = requires(std::ostream& os, const T& value) {
    os << value;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

}  // namespace detail

// A type of another namespace gives its own text through a debug_text function
// found by argument-dependent lookup; failing that, through operator<<.
template <class T>
std::string debug_text(const T& value) {
    if constexpr (std::same_as<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::same_as<T, char>) {
        return quoted_literal(std::string_view(&value, 1));
    } else if constexpr (std::integral<T>) {
        return std::to_string(value);
    } else if constexpr (detail::text_like<T>) {
        return quoted_literal(std::string_view(value));
    } else if constexpr (detail::is_optional<T>::value) {
        return value ? "some(" + debug_text(*value) + ")" : std::string("none");
    } else if constexpr (detail::has_adl_debug_text<T>) {
        return debug_text(value);
    } else if constexpr (std::ranges::input_range<T>) {
        std::string text = "[";
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                text += ", ";
            first = false;
            text += debug_text(item);
        }
        return text + "]";
    } else if constexpr (detail::streamable<T>) {
        std::ostringstream out;
        out << value;
        return out.str();
    } else {
        static_assert(sizeof(T) == 0, "no debug text for this type: give it a debug_text()");
    }
}

}  // namespace test_runner
