// Records as bytes, for the two processes of one program: a record type names
// its members once, in a list (wire::Fields), and that list alone makes both
// its encoding and its decoding, so the two cannot drift apart.
//
// Numbers are fixed-width in native byte order: both ends are the same program
// on the same machine. Strings and lists carry their length first; an optional
// value a flag. Decoding checks every length against the bytes left and every
// enumeration against its range, and fails rather than read past the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace test_runner::wire {

// The members of a record, in the order they cross:
//   template <> struct Fields<Point> { static constexpr auto list = std::tuple{&Point::x,
//   &Point::y}; };
// A record may leave members out (its descriptor, which both ends have): it
// then says how many in `left_out`, so that the count check below still holds.
template <class Record>
struct Fields;

// The last value of an enumeration that crosses: a byte beyond it is refused.
template <class Enum>
struct EnumLast;

template <class T>
concept Record = requires {
    Fields<T>::list;
};

// Bytes out: appended to a string, or written into a fixed buffer (a signal
// handler's, which must not allocate), where running out of room is remembered.
class Writer {
public:
    explicit Writer(std::string& out) : out_(&out) {}
    Writer(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    void bytes(const void* data, std::size_t size) {
        if (out_ != nullptr) {
            out_->append(static_cast<const char*>(data), size);
            return;
        }
        if (size > capacity_ - size_) {
            overflowed_ = true;
            return;
        }
        std::memcpy(buffer_ + size_, data, size);
        size_ += size;
    }
    // False when a fixed buffer ran out of room.
    bool ok() const { return !overflowed_; }
    // Bytes written into a fixed buffer.
    std::size_t size() const { return size_; }

private:
    std::string* out_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

// Bytes in, never read past their end: a read that does not fit fails, and
// every later one too.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    bool bytes(void* out, std::size_t size) {
        if (!ok_ || size > in_.size())
            return ok_ = false;
        std::memcpy(out, in_.data(), size);
        in_.remove_prefix(size);
        return true;
    }
    bool take(std::size_t size, std::string_view* out) {
        if (!ok_ || size > in_.size())
            return ok_ = false;
        *out = in_.substr(0, size);
        in_.remove_prefix(size);
        return true;
    }
    bool fail() { return ok_ = false; }
    bool ok() const { return ok_; }
    // Every byte read and nothing failed.
    bool done() const { return ok_ && in_.empty(); }
    std::size_t left() const { return in_.size(); }

private:
    std::string_view in_;
    bool ok_ = true;
};

template <class T>
void put(Writer& out, const T& value);
template <class T>
bool get(Reader& in, T& value);

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsDuration : std::false_type {};
template <class Rep, class Period>
struct IsDuration<std::chrono::duration<Rep, Period>> : std::true_type {};

// Converts to any member's type: counts the members of an aggregate by how many
// of these initialise it.
struct AnyMember {
    template <class T>
    operator T() const;  // NOLINT(google-explicit-constructor): never defined, never called
};

template <class T, class... Members>
constexpr std::size_t member_count() {
    if constexpr (requires { T{Members{}..., AnyMember{}}; })
        return member_count<T, Members..., AnyMember>();
    else
        return sizeof...(Members);
}

template <class T>
constexpr std::size_t left_out() {
    if constexpr (requires { Fields<T>::left_out; })
        return Fields<T>::left_out;
    else
        return 0;
}

}  // namespace detail

// Every member of the record is on its list, or counted as left out: a member
// added to the record and not to the list stops the build here.
template <Record T>
constexpr bool lists_every_member() {
    return std::tuple_size_v<std::remove_const_t<decltype(Fields<T>::list)>> +
               detail::left_out<T>() ==
           detail::member_count<T>();
}

template <class T>
void put(Writer& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        const auto byte = static_cast<std::uint8_t>(value ? 1 : 0);
        out.bytes(&byte, 1);
    } else if constexpr (std::is_enum_v<T>) {
        const auto raw = static_cast<std::underlying_type_t<T>>(value);
        out.bytes(&raw, sizeof raw);
    } else if constexpr (std::is_integral_v<T>) {
        out.bytes(&value, sizeof value);
    } else if constexpr (detail::IsDuration<T>::value) {
        const auto count = static_cast<std::int64_t>(value.count());
        out.bytes(&count, sizeof count);
    } else if constexpr (std::is_same_v<T, std::string>) {
        put(out, static_cast<std::uint64_t>(value.size()));
        out.bytes(value.data(), value.size());
    } else if constexpr (detail::IsOptional<T>::value) {
        put(out, value.has_value());
        if (value)
            put(out, *value);
    } else if constexpr (detail::IsVector<T>::value) {
        put(out, static_cast<std::uint64_t>(value.size()));
        for (const auto& item : value)
            put(out, item);
    } else {
        static_assert(Record<T>, "a type on the wire is a number, text, list, optional or record");
        static_assert(lists_every_member<T>(), "wire::Fields of a record misses a member");
        std::apply([&](auto... member) { (put(out, value.*member), ...); }, Fields<T>::list);
    }
}

template <class T>
bool get(Reader& in, T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        std::uint8_t byte = 0;
        if (!in.bytes(&byte, 1) || byte > 1)
            return in.fail();
        value = byte == 1;
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        using Raw = std::underlying_type_t<T>;
        Raw raw{};
        if (!in.bytes(&raw, sizeof raw) || raw > static_cast<Raw>(EnumLast<T>::value))
            return in.fail();
        if constexpr (std::is_signed_v<Raw>) {
            if (raw < 0)
                return in.fail();
        }
        value = static_cast<T>(raw);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        return in.bytes(&value, sizeof value);
    } else if constexpr (detail::IsDuration<T>::value) {
        std::int64_t count = 0;
        if (!in.bytes(&count, sizeof count))
            return false;
        value = T(static_cast<typename T::rep>(count));
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        std::uint64_t size = 0;
        std::string_view text;
        if (!get(in, size) || size > in.left() || !in.take(static_cast<std::size_t>(size), &text))
            return in.fail();
        value.assign(text);
        return true;
    } else if constexpr (detail::IsOptional<T>::value) {
        bool present = false;
        if (!get(in, present))
            return false;
        if (!present) {
            value.reset();
            return true;
        }
        return get(in, value.emplace());
    } else if constexpr (detail::IsVector<T>::value) {
        std::uint64_t count = 0;
        if (!get(in, count) || count > in.left())  // every item takes a byte at least
            return in.fail();
        value.clear();
        for (std::uint64_t i = 0; i < count; ++i) {
            if (!get(in, value.emplace_back()))
                return false;
        }
        return true;
    } else {
        static_assert(Record<T>, "a type on the wire is a number, text, list, optional or record");
        return std::apply([&](auto... member) { return (get(in, value.*member) && ...); },
                          Fields<T>::list);
    }
}

// The record's bytes appended to out.
template <class T>
void encode(const T& value, std::string& out) {
    Writer writer(out);
    put(writer, value);
}

// The record of exactly these bytes; none when they are not one.
template <class T>
std::optional<T> decode(std::string_view bytes) {
    Reader reader(bytes);
    T value{};
    if (!get(reader, value) || !reader.done())
        return std::nullopt;
    return value;
}

}  // namespace test_runner::wire
