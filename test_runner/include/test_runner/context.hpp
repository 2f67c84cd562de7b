// Scoped notes that failures show:
//
//   for (const Row& row : rows) {
//       TR_CONTEXT("row " + row.name);
//       TR_CAPTURE(row.width);
//       TR_CHECK_EQ(parse(row.text), row.expected);
//   }
//
// Every failure raised on the thread while notes are alive, fatal or not, is
// followed by one line per live note, outermost first: "context: {text}", and
// for a capture "context: {expression} = {debug text of its value}". A note
// ends with the enclosing block. A capture holds a named value by reference
// and a temporary by value, and writes its text only when a failure shows it:
// a passing check costs nothing, and the text is the value at the failure.
// Notes belong to their thread: a helper thread starts with none.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "test_runner/debug_format.hpp"

namespace test_runner::detail {

// One live note in the calling thread's list, which links the notes through
// themselves: taking a note costs no allocation beyond its own text.
class ContextNote {
public:
    // Appends the note's whole line, without its line break.
    using Write = void (*)(const ContextNote& note, std::string& out);

    ContextNote(const ContextNote&) = delete;
    ContextNote& operator=(const ContextNote&) = delete;

protected:
    explicit ContextNote(Write write);
    ~ContextNote() = default;

    // Takes the note off the list; called by the destructor of each kind of
    // note, while its text is still there. A note that ends because an
    // exception passes keeps its line for the report of that exception,
    // should it escape the test.
    void end() noexcept;

private:
    friend std::string context_lines();

    Write write_;
    ContextNote* outer_;
    int uncaught_at_start_;
};

// The lines of the calling thread's live notes, outermost first, each ending
// in "\n"; empty without notes.
std::string context_lines();

// The lines of the notes that ended while the latest exception passed through
// their blocks, outermost first; taken, so the next call gives none. The
// report of an exception that escapes the test shows them.
std::string take_unwound_context_lines();

class TextNote final : public ContextNote {
public:
    explicit TextNote(std::string_view text) : ContextNote(&write), text_(text) {}
    TextNote(const TextNote&) = delete;
    TextNote& operator=(const TextNote&) = delete;
    ~TextNote() { end(); }

private:
    static void write(const ContextNote& note, std::string& out) {
        out += "context: ";
        out += static_cast<const TextNote&>(note).text_;
    }

    std::string text_;
};

// E is decltype((expression)): a reference for a named value, which the note
// refers to, and a plain type for a temporary, which it keeps.
template <class E>
class CaptureNote final : public ContextNote {
public:
    CaptureNote(std::string_view expression, E&& value)
        : ContextNote(&write), expression_(expression), value_(std::forward<E>(value)) {}
    CaptureNote(const CaptureNote&) = delete;
    CaptureNote& operator=(const CaptureNote&) = delete;
    ~CaptureNote() { end(); }

private:
    static void write(const ContextNote& note, std::string& out) {
        const auto& self = static_cast<const CaptureNote&>(note);
        out += "context: ";
        out += self.expression_;
        out += " = ";
        out += debug_text(self.value_);
    }

    std::string_view expression_;
    std::conditional_t<std::is_lvalue_reference_v<E>, const std::remove_reference_t<E>&,
                       std::remove_cvref_t<E>>
        value_;
};

}  // namespace test_runner::detail

#define TR_DETAIL_CONTEXT_CONCAT(a, b) TR_DETAIL_CONTEXT_CONCAT_(a, b)
#define TR_DETAIL_CONTEXT_CONCAT_(a, b) a##b

// A note "context: {text}" for the failures of the rest of the block; the
// text converts to a string view and is copied.
#define TR_CONTEXT(text) \
    const ::test_runner::detail::TextNote TR_DETAIL_CONTEXT_CONCAT(tr_context_, __COUNTER__)(text)

// A note "context: {expression} = {its debug text}" for the failures of the
// rest of the block, written when a failure shows it.
#define TR_CAPTURE(...)                                                                         \
    const ::test_runner::detail::CaptureNote<decltype((__VA_ARGS__))> TR_DETAIL_CONTEXT_CONCAT( \
        tr_capture_, __COUNTER__)(#__VA_ARGS__, __VA_ARGS__)
