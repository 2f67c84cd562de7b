// Debug text of values, as failed checks show them: integers in decimal,
// floating-point values by their shortest digits, texts as quoted literals,
// sequences as "[" items ", " "]", pairs and tuples as "(" items ", " ")" (so a
// map shows as a list of pairs), optionals as "some(" value ")" or "none",
// variants as the value they hold, std::monostate as "()", durations as their
// count and unit ("250ms"), file system paths as quoted texts.
//
// Every test file includes this header, so it stays light: what needs more
// than <string> (number formatting, streams) is done out of line. Durations
// and paths are told by their members, so that neither <chrono> nor
// <filesystem> is needed here; std::tuple is declared by <utility>.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace test_runner {

// The text in double quotes; the double quote, the backslash and control
// characters (below 0x20, and 0x7F) are escaped by a backslash: \n \r \t \0 and
// otherwise \x with two lowercase hexadecimal digits, as is each byte that
// belongs to no valid UTF-8 sequence ("\xff"). Other characters stay as they are.
std::string quoted_literal(std::string_view text);

namespace detail {

// The shortest digits that read back as the same value, in positional notation
// from 1e-5 up to 1e16 (exclusive) with ".0" kept on whole numbers ("1.0",
// "0.30000000000000004", "-0.0"), else with an exponent ("1e+16", "2.5e-7");
// "inf", "-inf" and "NaN".
std::string float_debug_text(float value);
std::string float_debug_text(double value);
std::string float_debug_text(long double value);

// "nullptr", or the address in hexadecimal ("0x7ffd5c3a4e10").
std::string pointer_debug_text(const void* pointer);

// What write puts into a string stream.
std::string streamed_text(void (*write)(std::ostream&, const void*), const void* value);

// The unit of a duration whose ticks are num/den seconds: "ns", "us", "ms",
// "s", "min", "h", "d", else "[num]s" or "[num/den]s".
std::string duration_unit(std::intmax_t num, std::intmax_t den);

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

// Anything a range-for walks through. <ranges> alone takes longer to compile
// than this whole header; std::begin and std::end come with <string>.
template <class T>
concept sequence = requires(const T& value) {
    std::begin(value) != std::end(value);
    *std::begin(value);
};

template <class T>
using item_of = std::remove_cvref_t<decltype(*std::begin(std::declval<const T&>()))>;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_pair : std::false_type {};
template <class A, class B>
struct is_pair<std::pair<A, B>> : std::true_type {};

template <class T>
struct is_tuple : std::false_type {};
template <class... Items>
struct is_tuple<std::tuple<Items...>> : std::true_type {};

template <class T>
struct is_variant : std::false_type {};
template <class... Alternatives>
struct is_variant<std::variant<Alternatives...>> : std::true_type {};

// A std::chrono::duration, or a type shaped like one.
template <class T>
concept duration_like = requires(const T& value) {
    typename T::rep;
    T::period::num;
    T::period::den;
    value.count();
};

// A std::filesystem::path, or a type shaped like one: a text of its own that
// iterates to parts of its own type.
template <class T>
concept path_like = requires(const T& value) {
    typename T::string_type;
    value.native();
    { value.string() } -> std::convertible_to<std::string>;
    { *std::begin(value) } -> std::convertible_to<const T&>;
};

enum class DebugForm {
    boolean,
    character,
    integer,
    floating,
    null,
    text,
    pointer,
    optional,
    pair,
    tuple,
    variant,
    monostate,
    custom,
    duration,
    path,
    items,
    streamed,
    enumeration,
    none,
};

template <class T>
constexpr DebugForm debug_form();

// Whether every one of the types has a debug text.
template <class... Types>
constexpr bool all_formattable(std::type_identity<std::variant<Types...>>* /*unused*/) {
    return ((debug_form<Types>() != DebugForm::none) && ...);
}
template <class... Types>
constexpr bool all_formattable(std::type_identity<std::tuple<Types...>>* /*unused*/) {
    return ((debug_form<Types>() != DebugForm::none) && ...);
}

// How debug_text writes a T; none when it cannot.
template <class T>
constexpr DebugForm debug_form() {
    using enum DebugForm;
    if constexpr (std::same_as<T, bool>) {
        return boolean;
    } else if constexpr (std::same_as<T, char>) {
        return character;
    } else if constexpr (std::integral<T>) {
        return integer;
    } else if constexpr (std::floating_point<T>) {
        return floating;
    } else if constexpr (std::same_as<T, std::nullptr_t> || std::same_as<T, std::nullopt_t>) {
        return null;
    } else if constexpr (text_like<T>) {
        return text;
    } else if constexpr (std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>) {
        return pointer;
    } else if constexpr (is_optional<T>::value) {
        return debug_form<typename T::value_type>() == none ? none : optional;
    } else if constexpr (is_pair<T>::value) {
        return debug_form<typename T::first_type>() == none ||
                       debug_form<typename T::second_type>() == none
                   ? none
                   : pair;
    } else if constexpr (is_tuple<T>::value) {
        return all_formattable(static_cast<std::type_identity<T>*>(nullptr)) ? tuple : none;
    } else if constexpr (is_variant<T>::value) {
        return all_formattable(static_cast<std::type_identity<T>*>(nullptr)) ? variant : none;
    } else if constexpr (std::same_as<T, std::monostate>) {
        return monostate;
    } else if constexpr (has_adl_debug_text<T>) {
        return custom;
    } else if constexpr (duration_like<T>) {
        return debug_form<typename T::rep>() == none ? none : duration;
    } else if constexpr (path_like<T>) {
        return path;
    } else if constexpr (sequence<T>) {
        // A type whose items are of its own type (a file system path) is no
        // list of them.
        if constexpr (!std::same_as<item_of<T>, T> && debug_form<item_of<T>>() != none)
            return items;
        else
            return streamable<T> ? streamed : none;
    } else if constexpr (streamable<T>) {
        return streamed;
    } else if constexpr (std::is_enum_v<T>) {
        return enumeration;
    } else {
        return none;
    }
}

}  // namespace detail

// Whether debug_text accepts a T.
template <class T>
concept debug_formattable = detail::debug_form<T>()
!= detail::DebugForm::none;

// A type of another namespace gives its own text through a debug_text function
// found by argument-dependent lookup; failing that, through operator<<; an
// enumeration without either shows its underlying value.
template <class T>
std::string debug_text(const T& value) {
    using enum detail::DebugForm;
    constexpr detail::DebugForm form = detail::debug_form<T>();
    if constexpr (form == boolean) {
        return value ? "true" : "false";
    } else if constexpr (form == character) {
        return quoted_literal(std::string_view(&value, 1));
    } else if constexpr (form == integer) {
        return std::to_string(value);
    } else if constexpr (form == floating) {
        return detail::float_debug_text(value);
    } else if constexpr (form == null) {
        return std::same_as<T, std::nullptr_t> ? "nullptr" : "none";
    } else if constexpr (form == text) {
        if constexpr (std::is_pointer_v<T>) {
            if (value == nullptr)
                return "nullptr";
        }
        return quoted_literal(std::string_view(value));
    } else if constexpr (form == pointer) {
        return detail::pointer_debug_text(
            const_cast<const void*>(static_cast<const volatile void*>(value)));
    } else if constexpr (form == optional) {
        return value ? "some(" + debug_text(*value) + ")" : std::string("none");
    } else if constexpr (form == pair) {
        return "(" + debug_text(value.first) + ", " + debug_text(value.second) + ")";
    } else if constexpr (form == tuple) {
        // get is found by argument-dependent lookup: std::get of tuples comes
        // with <tuple>, which every program that makes a tuple includes.
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::string text = "(";
            ((text += (I == 0 ? "" : ", "), text += debug_text(get<I>(value))), ...);
            return text + ")";
        }
        (std::make_index_sequence<std::tuple_size_v<T>>());
    } else if constexpr (form == variant) {
        if (value.valueless_by_exception())
            return "valueless";
        return std::visit([](const auto& held) { return debug_text(held); }, value);
    } else if constexpr (form == monostate) {
        return "()";
    } else if constexpr (form == custom) {
        return debug_text(value);
    } else if constexpr (form == duration) {
        return debug_text(value.count()) + detail::duration_unit(T::period::num, T::period::den);
    } else if constexpr (form == path) {
        return quoted_literal(value.string());
    } else if constexpr (form == items) {
        std::string text = "[";
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                text += ", ";
            first = false;
            text += debug_text(item);
        }
        return text + "]";
    } else if constexpr (form == streamed) {
        return detail::streamed_text(
            [](std::ostream& out, const void* item) { out << *static_cast<const T*>(item); },
            &value);
    } else if constexpr (form == enumeration) {
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    } else {
        static_assert(sizeof(T) == 0,
                      "no debug text for this type: give it a debug_text() "
                      "(std::string debug_text(const T&) in the type's namespace) or an "
                      "operator<<");
    }
}

}  // namespace test_runner
