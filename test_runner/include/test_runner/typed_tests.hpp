// Typed tests: one body over a list of types, each type a test of its own.
//
//   using Containers = test_runner::types<std::vector<int>, std::deque<int>,
//                                         test_runner::labelled<Ring<int>, "ring">>;
//
//   TR_TYPED_TEST(keeps_order, TestType, Containers) {
//       TestType items;
//       items.push_back(1);
//       ...
//   }
//
// registers keeps_order::std::vector<int>, keeps_order::std::deque<int> and
// keeps_order::ring (after a TR_SUITE, each with the suite in front). The
// second argument names the type in the body: TestType, or any name. The list
// comes last and may be written in place, commas and all:
// TR_TYPED_TEST(sums, TestType, test_runner::types<int, std::map<int, int>>).
//
// A fixture that is a class template works the same way: the body is a member
// function of a class derived from fixture<TestType>, whose members it reaches
// through this-> (they are members of a dependent base):
//
//   template <class T> struct QueueTest { Queue<T> queue; };
//   TR_TYPED_TEST_F(QueueTest, starts_empty, TestType, test_runner::types<int, char>) {
//       TR_ASSERT(this->queue.empty());
//   }
//
// TR_SUITE_TYPED_TEST_F names the suite after the fixture, as TR_SUITE_TEST_F
// does (QueueTest::starts_empty::int).
//
// Labels are the runner's own, the same with every compiler: fundamental
// types as C++ spells them ("int", "unsigned long", "const char*"), standard
// types with their template arguments ("std::string", "std::vector<int>",
// "std::map<int, std::string>", "std::chrono::milliseconds"). An alias shows
// as the type it names (std::size_t as "unsigned long"). Any other type needs
// a label from the author, in the list (test_runner::labelled<T, "label">) or,
// for every list at once, as a specialization of test_runner::type_label:
//
//   template <> struct test_runner::type_label<Money> {
//       static constexpr std::string_view value = "Money";
//   };
//
// Typed tests take no options (their list of types comes last, in place of
// them): a test skips itself with test_runner::skip(). Apart from
// test_runner.hpp: labels of standard types need their headers.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <forward_list>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "test_runner/fixture.hpp"
#include "test_runner/registration.hpp"

namespace test_runner {

// A list of types for a typed test.
template <class... Types>
struct types {};

// A label given in source, for labelled<T, "label">.
template <std::size_t N>
struct TypeLabelText {
    // NOLINTNEXTLINE(google-explicit-constructor): written as a string literal
    constexpr TypeLabelText(const char (&text)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            chars[i] = text[i];
    }
    constexpr std::string_view view() const { return {chars, N - 1}; }

    char chars[N] = {};
};

// T in a list of types, under the author's label.
template <class T, TypeLabelText Label>
struct labelled {};

// The label of a type of the author's, for every list: a specialization with
// `static constexpr std::string_view value`.
template <class T>
struct type_label;

namespace detail {

template <class T>
inline constexpr bool always_false = false;

template <class T>
concept author_labelled = requires {
    { type_label<T>::value } -> std::convertible_to<std::string_view>;
};

template <class T>
std::string label_of();

// The labels of a list of types, ", " between them.
template <class... Types>
std::string labels_of() {
    std::string text;
    ((text += (text.empty() ? "" : ", "), text += label_of<Types>()), ...);
    return text;
}

// "std::name<Types...>".
template <class... Types>
std::string template_label(std::string_view name) {
    std::string text(name);
    text += '<';
    text += labels_of<Types...>();
    text += '>';
    return text;
}

template <class T>
struct StandardLabel {
    static constexpr bool known = false;
};

#define TR_DETAIL_PLAIN_LABEL(type, text)             \
    template <>                                       \
    struct StandardLabel<type> {                      \
        static constexpr bool known = true;           \
        static std::string text_of() { return text; } \
    };
TR_DETAIL_PLAIN_LABEL(bool, "bool")
TR_DETAIL_PLAIN_LABEL(char, "char")
TR_DETAIL_PLAIN_LABEL(signed char, "signed char")
TR_DETAIL_PLAIN_LABEL(unsigned char, "unsigned char")
TR_DETAIL_PLAIN_LABEL(wchar_t, "wchar_t")
TR_DETAIL_PLAIN_LABEL(char8_t, "char8_t")
TR_DETAIL_PLAIN_LABEL(char16_t, "char16_t")
TR_DETAIL_PLAIN_LABEL(char32_t, "char32_t")
TR_DETAIL_PLAIN_LABEL(short, "short")
TR_DETAIL_PLAIN_LABEL(unsigned short, "unsigned short")
TR_DETAIL_PLAIN_LABEL(int, "int")
TR_DETAIL_PLAIN_LABEL(unsigned, "unsigned int")
TR_DETAIL_PLAIN_LABEL(long, "long")
TR_DETAIL_PLAIN_LABEL(unsigned long, "unsigned long")
TR_DETAIL_PLAIN_LABEL(long long, "long long")
TR_DETAIL_PLAIN_LABEL(unsigned long long, "unsigned long long")
TR_DETAIL_PLAIN_LABEL(float, "float")
TR_DETAIL_PLAIN_LABEL(double, "double")
TR_DETAIL_PLAIN_LABEL(long double, "long double")
TR_DETAIL_PLAIN_LABEL(void, "void")
TR_DETAIL_PLAIN_LABEL(std::nullptr_t, "std::nullptr_t")
TR_DETAIL_PLAIN_LABEL(std::byte, "std::byte")
TR_DETAIL_PLAIN_LABEL(std::string, "std::string")
TR_DETAIL_PLAIN_LABEL(std::wstring, "std::wstring")
TR_DETAIL_PLAIN_LABEL(std::u8string, "std::u8string")
TR_DETAIL_PLAIN_LABEL(std::u16string, "std::u16string")
TR_DETAIL_PLAIN_LABEL(std::u32string, "std::u32string")
TR_DETAIL_PLAIN_LABEL(std::string_view, "std::string_view")
TR_DETAIL_PLAIN_LABEL(std::wstring_view, "std::wstring_view")
TR_DETAIL_PLAIN_LABEL(std::u8string_view, "std::u8string_view")
TR_DETAIL_PLAIN_LABEL(std::u16string_view, "std::u16string_view")
TR_DETAIL_PLAIN_LABEL(std::u32string_view, "std::u32string_view")
TR_DETAIL_PLAIN_LABEL(std::monostate, "std::monostate")
TR_DETAIL_PLAIN_LABEL(std::chrono::nanoseconds, "std::chrono::nanoseconds")
TR_DETAIL_PLAIN_LABEL(std::chrono::microseconds, "std::chrono::microseconds")
TR_DETAIL_PLAIN_LABEL(std::chrono::milliseconds, "std::chrono::milliseconds")
TR_DETAIL_PLAIN_LABEL(std::chrono::seconds, "std::chrono::seconds")
TR_DETAIL_PLAIN_LABEL(std::chrono::minutes, "std::chrono::minutes")
TR_DETAIL_PLAIN_LABEL(std::chrono::hours, "std::chrono::hours")
#undef TR_DETAIL_PLAIN_LABEL

// A standard template over its arguments, with its default arguments (an
// allocator, a comparison, a hash) left out; other arguments than those make
// a type that needs a label of the author's.
#define TR_DETAIL_TEMPLATE_LABEL(parameters, type, name, ...)                      \
    template <parameters>                                                          \
    struct StandardLabel<type> {                                                   \
        static constexpr bool known = true;                                        \
        static std::string text_of() { return template_label<__VA_ARGS__>(name); } \
    };
#define TR_DETAIL_COMMA ,
TR_DETAIL_TEMPLATE_LABEL(class T, std::vector<T>, "std::vector", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::deque<T>, "std::deque", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::list<T>, "std::list", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::forward_list<T>, "std::forward_list", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::set<T>, "std::set", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::multiset<T>, "std::multiset", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::unordered_set<T>, "std::unordered_set", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::unordered_multiset<T>, "std::unordered_multiset", T)
TR_DETAIL_TEMPLATE_LABEL(class K TR_DETAIL_COMMA class V, std::map<K TR_DETAIL_COMMA V>, "std::map",
                         K, V)
TR_DETAIL_TEMPLATE_LABEL(class K TR_DETAIL_COMMA class V, std::multimap<K TR_DETAIL_COMMA V>,
                         "std::multimap", K, V)
TR_DETAIL_TEMPLATE_LABEL(class K TR_DETAIL_COMMA class V, std::unordered_map<K TR_DETAIL_COMMA V>,
                         "std::unordered_map", K, V)
TR_DETAIL_TEMPLATE_LABEL(class K TR_DETAIL_COMMA class V,
                         std::unordered_multimap<K TR_DETAIL_COMMA V>, "std::unordered_multimap", K,
                         V)
TR_DETAIL_TEMPLATE_LABEL(class A TR_DETAIL_COMMA class B, std::pair<A TR_DETAIL_COMMA B>,
                         "std::pair", A, B)
TR_DETAIL_TEMPLATE_LABEL(class... Ts, std::tuple<Ts...>, "std::tuple", Ts...)
TR_DETAIL_TEMPLATE_LABEL(class... Ts, std::variant<Ts...>, "std::variant", Ts...)
TR_DETAIL_TEMPLATE_LABEL(class T, std::optional<T>, "std::optional", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::unique_ptr<T>, "std::unique_ptr", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::shared_ptr<T>, "std::shared_ptr", T)
TR_DETAIL_TEMPLATE_LABEL(class T, std::weak_ptr<T>, "std::weak_ptr", T)
#undef TR_DETAIL_TEMPLATE_LABEL
#undef TR_DETAIL_COMMA

template <class T, std::size_t N>
struct StandardLabel<std::array<T, N>> {
    static constexpr bool known = true;
    static std::string text_of() {
        return "std::array<" + label_of<T>() + ", " + std::to_string(N) + ">";
    }
};

template <class T>
struct LabelledType {
    using type = T;
};
template <class T, TypeLabelText Label>
struct LabelledType<labelled<T, Label>> {
    using type = T;
};

template <class T>
std::string label_of() {
    if constexpr (author_labelled<T>) {
        return std::string(type_label<T>::value);
    } else if constexpr (std::is_const_v<T> || std::is_volatile_v<T>) {
        using Bare = std::remove_cv_t<T>;
        // Written before the type it qualifies, as most code does ("const
        // int"), but after a pointer's star, where it belongs ("char* const").
        const std::string qualifiers = std::string(std::is_const_v<T> ? "const" : "") +
                                       (std::is_const_v<T> && std::is_volatile_v<T> ? " " : "") +
                                       (std::is_volatile_v<T> ? "volatile" : "");
        if constexpr (std::is_pointer_v<Bare>)
            return label_of<Bare>() + " " + qualifiers;
        else
            return qualifiers + " " + label_of<Bare>();
    } else if constexpr (std::is_pointer_v<T>) {
        return label_of<std::remove_pointer_t<T>>() + "*";
    } else if constexpr (std::is_lvalue_reference_v<T>) {
        return label_of<std::remove_reference_t<T>>() + "&";
    } else if constexpr (std::is_rvalue_reference_v<T>) {
        return label_of<std::remove_reference_t<T>>() + "&&";
    } else if constexpr (std::is_bounded_array_v<T>) {
        return label_of<std::remove_extent_t<T>>() + "[" + std::to_string(std::extent_v<T>) + "]";
    } else if constexpr (std::is_unbounded_array_v<T>) {
        return label_of<std::remove_extent_t<T>>() + "[]";
    } else if constexpr (StandardLabel<T>::known) {
        return StandardLabel<T>::text_of();
    } else {
        static_assert(always_false<T>,
                      "this type of a typed test needs a label: write "
                      "test_runner::labelled<T, \"label\"> in the list, or specialize "
                      "test_runner::type_label<T> with a static constexpr std::string_view value");
        return {};
    }
}

template <class T>
struct ListEntry {
    static std::string label() { return label_of<T>(); }
};
template <class T, TypeLabelText Label>
struct ListEntry<labelled<T, Label>> {
    static std::string label() { return std::string(Label.view()); }
};

// "TR_TYPED_TEST(" and "TR_TYPED_TEST_F(", "TR_SUITE_TYPED_TEST_F(": where the
// test's name starts (after the fixture and ", " for the last two).
inline constexpr std::size_t TYPED_TEST_MACRO_PREFIX = 14;
inline constexpr std::size_t TYPED_FIXTURE_TEST_MACRO_PREFIX = 16;
inline constexpr std::size_t SUITE_TYPED_FIXTURE_TEST_MACRO_PREFIX = 22;

// Registers desc as "{name}::{label}" with the function fn (in the suite, when
// there is one): the name is made here and kept for the run.
void register_typed_test(const TestDescriptor& desc, std::string_view suite,
                         const std::string& label, void (*fn)());

// One test per type of the list; instance gives the body's function for a type.
struct TypedTestRegistration {
    template <class... Types, class Instance>
    TypedTestRegistration(const TestDescriptor& desc, std::string_view suite,
                          types<Types...>* /*list*/, Instance instance) {
        (register_typed_test(desc, suite, ListEntry<Types>::label(),
                             instance(std::type_identity<typename LabelledType<Types>::type>{})),
         ...);
    }
};

// The list of a typed test: types<...> itself, or an alias of one.
template <class List>
List* list_of() {
    return nullptr;
}

}  // namespace detail

}  // namespace test_runner

// Declares the body `template <class Param> void name()` and registers one
// instance per type; the body follows the macro.
#define TR_TYPED_TEST(name, Param, ...)                                                            \
    template <class Param>                                                                         \
    static void name();                                                                            \
    [[maybe_unused]] static const ::test_runner::detail::TypedTestRegistration                     \
        tr_registration_##name{                                                                    \
            ::test_runner::detail::describe_named(#name, nullptr, std::source_location::current(), \
                                                  ::test_runner::detail::TYPED_TEST_MACRO_PREFIX), \
            TR_DETAIL_SUITE_IN_SCOPE(), ::test_runner::detail::list_of<__VA_ARGS__>(),             \
            []<class T>(std::type_identity<T>) { return &name<T>; }};                              \
    template <class Param>                                                                         \
    static void name()

#define TR_DETAIL_TYPED_TEST_F(fixture, name, Param, suite, prefix, ...)                        \
    namespace {                                                                                 \
    template <class Param>                                                                      \
    struct tr_typed_test_##fixture##_##name final : fixture<Param> {                            \
        void tr_test_body();                                                                    \
    };                                                                                          \
    }                                                                                           \
    template <class Param>                                                                      \
    static void fixture##_##name() {                                                            \
        ::test_runner::detail::run_fixture_test<tr_typed_test_##fixture##_##name<Param>>();     \
    }                                                                                           \
    [[maybe_unused]] static const ::test_runner::detail::TypedTestRegistration                  \
        tr_registration_##fixture##_##name{                                                     \
            ::test_runner::detail::describe_named(                                              \
                #name, nullptr, std::source_location::current(),                                \
                prefix + sizeof(#fixture) - 1 + ::test_runner::detail::FIXTURE_NAME_SEPARATOR), \
            suite, ::test_runner::detail::list_of<__VA_ARGS__>(),                               \
            []<class T>(std::type_identity<T>) { return &fixture##_##name<T>; }};               \
    template <class Param>                                                                      \
    void tr_typed_test_##fixture##_##name<Param>::tr_test_body()

// A typed test whose fixture is the class template `fixture`; its suite is the
// TR_SUITE in scope.
#define TR_TYPED_TEST_F(fixture, name, Param, ...)                           \
    TR_DETAIL_TYPED_TEST_F(fixture, name, Param, TR_DETAIL_SUITE_IN_SCOPE(), \
                           ::test_runner::detail::TYPED_FIXTURE_TEST_MACRO_PREFIX, __VA_ARGS__)

// The same in the suite named after the fixture.
#define TR_SUITE_TYPED_TEST_F(fixture, name, Param, ...)                                 \
    TR_DETAIL_TYPED_TEST_F(fixture, name, Param, #fixture,                               \
                           ::test_runner::detail::SUITE_TYPED_FIXTURE_TEST_MACRO_PREFIX, \
                           __VA_ARGS__)
