// Value-or-error result of fallible ingest operations, shaped after std::expected.
#pragma once

// The interface follows std::expected (has_value, value, error, operator*, operator->,
// value_or, comparisons) so that these names can be swapped for the standard ones once
// the toolchain has them. value() on an error throws BadExpectedAccess<E>, as the
// standard one throws bad_expected_access<E>; operator*, operator-> and error() assume
// the matching state and only assert it.

#include <cassert>
#include <concepts>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace service::sync::github_ingest {

// Thrown by Expected::value() when the result holds an error; carries that error.
template <class E>
class BadExpectedAccess : public std::exception {
public:
    // Takes the error by value and moves it in, so the caller decides between a copy and a move:
    // the lvalue value() overloads pass a copy, the rvalue one moves.
    explicit BadExpectedAccess(E error) : error_(std::move(error)) {}

    // A fixed text, because E need not be printable; a handler that wants the details reads
    // error().
    const char* what() const noexcept override { return "bad access to Expected without value"; }
    const E& error() const& noexcept { return error_; }
    E& error() & noexcept { return error_; }
    E&& error() && noexcept { return std::move(error_); }

private:
    E error_;
};

// An error on its way into an Expected.
template <class E>
class Unexpected {
public:
    // The constraints keep Unexpected itself out, so copying and moving are not hidden.
    // NOLINTBEGIN(bugprone-forwarding-reference-overload)
    template <class Err = E>
    requires(!std::same_as<std::remove_cvref_t<Err>, Unexpected> &&
             !std::same_as<std::remove_cvref_t<Err>, std::in_place_t> &&
             std::constructible_from<E, Err>) constexpr explicit Unexpected(Err&& error)
        : error_(std::forward<Err>(error)) {}
    // NOLINTEND(bugprone-forwarding-reference-overload)

    constexpr const E& error() const& noexcept { return error_; }
    constexpr E& error() & noexcept { return error_; }
    constexpr E&& error() && noexcept { return std::move(error_); }

    // G may differ from E: only the two stored errors are compared, with whatever operator== they
    // offer.
    template <class G>
    friend constexpr bool operator==(const Unexpected& x, const Unexpected<G>& y) {
        return x.error() == y.error();
    }

private:
    E error_;
};

// The constructor's own parameter is Err, from which E cannot be deduced, so this guide supplies
// it. Taking E by value also decays the argument: a string literal gives const char*, not an array
// type.
template <class E>
Unexpected(E) -> Unexpected<E>;

// The decay strips references and const, so an lvalue FetchError yields Unexpected<FetchError>
// holding a copy, while a temporary is moved in.
template <class E>
constexpr Unexpected<std::decay_t<E>> unexpected(E&& error) {
    return Unexpected<std::decay_t<E>>(std::forward<E>(error));
}

namespace detail {

// Matches the exact type only, so users strip const and references before asking.
template <class T>
struct is_unexpected : std::false_type {};
template <class E>
struct is_unexpected<Unexpected<E>> : std::true_type {};

}  // namespace detail

template <class T, class E>
class [[nodiscard]] Expected {
    static_assert(!std::is_reference_v<T> && !std::is_reference_v<E>);
    // With an Unexpected as T, building from an Unexpected could mean either a value or an error.
    static_assert(!detail::is_unexpected<std::remove_cv_t<T>>::value);

public:
    using value_type = T;
    using error_type = E;

    // Default construction gives a value, never an error, and exists only when T itself can be
    // default-constructed.
    Expected() requires std::default_initializable<T> : storage_(std::in_place_index<0>) {}

    // The constraints keep Expected itself out, so copying and moving are not hidden.
    // NOLINTBEGIN(bugprone-forwarding-reference-overload)
    template <class U = T>
    requires(!std::same_as<std::remove_cvref_t<U>, Expected> &&
             !std::same_as<std::remove_cvref_t<U>, std::in_place_t> &&
             !detail::is_unexpected<std::remove_cvref_t<U>>::value &&
             std::constructible_from<T, U>) explicit(!std::convertible_to<U, T>) Expected(U&& value)
        : storage_(std::in_place_index<0>, std::forward<U>(value)) {}
    // NOLINTEND(bugprone-forwarding-reference-overload)

    template <class G>
    requires std::constructible_from<E, const G&>
    explicit(!std::convertible_to<const G&, E>) Expected(const Unexpected<G>& error)
        : storage_(std::in_place_index<1>, error.error()) {}

    // Calling error() on the moved Unexpected picks its rvalue overload, so a returned temporary
    // hands over its error without a copy.
    template <class G>
    requires std::constructible_from<E, G>
    explicit(!std::convertible_to<G, E>) Expected(Unexpected<G>&& error)
        : storage_(std::in_place_index<1>, std::move(error).error()) {}

    bool has_value() const noexcept { return storage_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // The check comes first, so get_if finds the value and its pointer can be dereferenced; a
    // failure surfaces as BadExpectedAccess, not as the variant's own exception.
    const T& value() const& {
        check_value();
        return *std::get_if<0>(&storage_);
    }
    T& value() & {
        check_value();
        return *std::get_if<0>(&storage_);
    }
    // Does not go through check_value(), which copies the error: this object is expiring, so its
    // error is moved into the exception instead.
    T&& value() && {
        if (!has_value())
            throw BadExpectedAccess<E>(std::move(*std::get_if<1>(&storage_)));
        return std::move(*std::get_if<0>(&storage_));
    }

    // Precondition: an error is held. With NDEBUG the assert is gone and get_if<1> returns null
    // for a value, so callers test has_value() first.
    const E& error() const& noexcept {
        assert(!has_value());
        return *std::get_if<1>(&storage_);
    }
    E& error() & noexcept {
        assert(!has_value());
        return *std::get_if<1>(&storage_);
    }
    E&& error() && noexcept {
        assert(!has_value());
        return std::move(*std::get_if<1>(&storage_));
    }

    // The unchecked counterpart of value(): dereferencing is valid only after has_value() returned
    // true, since nothing is thrown here.
    const T& operator*() const& noexcept {
        assert(has_value());
        return *std::get_if<0>(&storage_);
    }
    T& operator*() & noexcept {
        assert(has_value());
        return *std::get_if<0>(&storage_);
    }
    T&& operator*() && noexcept {
        assert(has_value());
        return std::move(*std::get_if<0>(&storage_));
    }
    const T* operator->() const noexcept {
        assert(has_value());
        return std::get_if<0>(&storage_);
    }
    T* operator->() noexcept {
        assert(has_value());
        return std::get_if<0>(&storage_);
    }

    // Copies the held value and leaves this object intact. The fallback is converted to T only
    // when an error is held, though the caller has evaluated its argument either way.
    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? **this : static_cast<T>(std::forward<U>(fallback));
    }
    template <class U>
    T value_or(U&& fallback) && {
        // Inside an rvalue member *this is still an lvalue, so the explicit move is what keeps the
        // value from being copied.
        return has_value() ? std::move(**this) : static_cast<T>(std::forward<U>(fallback));
    }

    // The states are compared first, so values or errors are read only when both sides hold the
    // same kind. The constraint leaves out Expected<void, E2>, which has no value to compare.
    template <class T2, class E2>
    requires(!std::is_void_v<T2>) friend bool operator==(const Expected& x,
                                                         const Expected<T2, E2>& y) {
        if (x.has_value() != y.has_value())
            return false;
        return x.has_value() ? *x == *y : x.error() == y.error();
    }
    // A held value never equals an Unexpected; the short circuit also keeps error() from being
    // called in that state.
    template <class G>
    friend bool operator==(const Expected& x, const Unexpected<G>& y) {
        return !x.has_value() && x.error() == y.error();
    }

private:
    // Shared by the two lvalue value() overloads; the error is copied into the exception, so the
    // caller's object still holds it afterwards.
    void check_value() const {
        if (!has_value())
            throw BadExpectedAccess<E>(*std::get_if<1>(&storage_));
    }

    // Index 0 is the value, 1 the error; indexes rather than types, so T and E may coincide.
    std::variant<T, E> storage_;
};

// A fallible operation that yields nothing on success.
template <class E>
class [[nodiscard]] Expected<void, E> {
    static_assert(!std::is_reference_v<E>);

public:
    using value_type = void;
    using error_type = E;

    // Starts as a success, since the optional error is empty.
    Expected() noexcept = default;

    template <class G>
    requires std::constructible_from<E, const G&>
    explicit(!std::convertible_to<const G&, E>) Expected(const Unexpected<G>& error)
        : error_(error.error()) {}

    template <class G>
    requires std::constructible_from<E, G>
    explicit(!std::convertible_to<G, E>) Expected(Unexpected<G>&& error)
        : error_(std::move(error).error()) {}

    // Inverted on purpose: an engaged optional means failure.
    bool has_value() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }

    // Returns nothing; calling it serves to turn a held error into an exception.
    void value() const& {
        if (error_)
            throw BadExpectedAccess<E>(*error_);
    }
    // Same check on an expiring object, so the error is moved out rather than copied.
    void value() && {
        if (error_)
            throw BadExpectedAccess<E>(std::move(*error_));
    }
    // Gives generic code the same syntax as the primary template; its one effect is the assert.
    void operator*() const noexcept { assert(has_value()); }

    const E& error() const& noexcept {
        assert(!has_value());
        return *error_;
    }
    E& error() & noexcept {
        assert(!has_value());
        return *error_;
    }
    E&& error() && noexcept {
        assert(!has_value());
        return std::move(*error_);
    }

    // Two successes are equal with nothing further to compare; errors are read only when both
    // sides failed.
    template <class E2>
    friend bool operator==(const Expected& x, const Expected<void, E2>& y) {
        if (x.has_value() != y.has_value())
            return false;
        return x.has_value() || x.error() == y.error();
    }
    template <class G>
    friend bool operator==(const Expected& x, const Unexpected<G>& y) {
        return !x.has_value() && x.error() == y.error();
    }

private:
    // Empty on success, so no separate flag has to be kept in step with it.
    std::optional<E> error_;
};

}  // namespace service::sync::github_ingest
