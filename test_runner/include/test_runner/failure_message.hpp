// The message streamed after a check, as GoogleTest users write it:
//
//     TR_ASSERT_EQ(row.cells.size(), 3) << "row " << i;
//
// Each check expands to `holds(...) ? void : RaiseFailure{} = FailureMessage{}`:
// whatever is streamed after the macro joins the FailureMessage, so it is
// evaluated only when the check fails. The check's condition stages its
// failure for the calling thread; the FailureMessage takes it when made (before
// any streamed operand runs, so a check inside one cannot mix with it), and
// RaiseFailure raises or records it once the streaming is done. An operand
// that throws cannot make the failure vanish: the FailureMessage records it as
// it is destroyed.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "test_runner/debug_format.hpp"

namespace test_runner::detail {

// A fatal check ends the test; a non-fatal one records its failure and lets
// the test go on.
enum class Severity { fatal, nonfatal };

// A failed check waiting for its streamed message (src/core).
struct StagedFailure;

// The shortest digits that read back as the value ("2.5", "2", "1e+20"), as
// std::to_chars writes them.
std::string shortest_number_text(float value);
std::string shortest_number_text(double value);
std::string shortest_number_text(long double value);

// What make(value) gives as a piece of a failure's text: the debug text of a
// value, what operator<< writes of a streamed one. A check that fails while
// the piece is made cannot add a failure of its own there (src/core
// failure_piece.hpp): it ends the piece, as an exception does, and the piece is
// then "(the {piece} could not be written: it failed a check)", or "...: it
// threw an exception)".
std::string failure_piece(std::string (*make)(const void*), const void* value,
                          std::string_view piece);

// The debug text of a value, as a piece of a failure's text.
template <class T>
std::string value_text(const T& value) {
    return failure_piece([](const void* item) { return debug_text(*static_cast<const T*>(item)); },
                         &value, "value's text");
}

// Made only when a check fails: the calling thread keeps the failure until
// it is raised.
class FailureMessage {
public:
    // Takes the failure that the calling thread's check has just staged.
    FailureMessage();
    FailureMessage(const FailureMessage&) = delete;
    FailureMessage& operator=(const FailureMessage&) = delete;
    // A failure not raised by now had a streamed operand throw: it is
    // recorded as a non-fatal one is, whatever its severity (nothing may be
    // thrown while that exception passes), its message ending in "(the rest
    // of the message could not be written: it threw an exception)". The test
    // fails by it even if it catches that exception.
    ~FailureMessage() {
        if (staged_ != nullptr)
            record_unraised();
    }

    // Texts as they are, bool as "true" or "false", characters as
    // themselves, numbers in decimal, other values through their operator<<,
    // else their debug text.
    template <class T>
    FailureMessage& operator<<(const T& value) {
        if constexpr (std::is_pointer_v<T> && std::convertible_to<const T&, std::string_view>) {
            append(value == nullptr ? std::string_view("nullptr") : std::string_view(value));
        } else if constexpr (std::convertible_to<const T&, std::string_view>) {
            append(std::string_view(value));
        } else if constexpr (std::same_as<T, bool>) {
            append(value ? "true" : "false");
        } else if constexpr (std::same_as<T, char>) {
            append(std::string_view(&value, 1));
        } else if constexpr (std::integral<T>) {
            append(std::to_string(value));
        } else if constexpr (std::floating_point<T>) {
            append(shortest_number_text(value));
        } else if constexpr (streamable<T>) {
            append(failure_piece(
                [](const void* item) {
                    return streamed_text(
                        [](std::ostream& out, const void* text_of) {
                            out << *static_cast<const T*>(text_of);
                        },
                        item);
                },
                &value, "streamed value's text"));
        } else if constexpr (debug_formattable<T>) {
            append(failure_piece(
                [](const void* item) { return debug_text(*static_cast<const T*>(item)); }, &value,
                "streamed value's text"));
        } else {
            static_assert(sizeof(T) == 0,
                          "cannot stream this type into a check's message: give it an "
                          "operator<< or a debug_text()");
        }
        return *this;
    }

private:
    friend struct RaiseFailure;

    void append(std::string_view text);
    // Takes the staged failure off the thread's list; null when it is gone.
    std::unique_ptr<StagedFailure> take();
    void record_unraised() noexcept;
    // Raises the failure (fatal) or records it (non-fatal), with the streamed
    // text after the check's own message.
    void raise();

    StagedFailure* staged_;
};

struct RaiseFailure {
    // Returns nothing: the check is an expression of type void.
    void operator=(FailureMessage& message) const { message.raise(); }
    void operator=(FailureMessage&& message) const { message.raise(); }
};

// Within its scope, on the calling thread, a fatal check that fails is
// recorded as a non-fatal one is, and the code goes on: for code that must
// not throw, where a failure raised would end the process (a fixture's
// destructor). test_runner::fail, TR_EXPECT_OK and TR_EXPECT_ERR cannot go
// on, so they still raise.
class NothrowChecks {
public:
    NothrowChecks();
    NothrowChecks(const NothrowChecks&) = delete;
    NothrowChecks& operator=(const NothrowChecks&) = delete;
    ~NothrowChecks();

    // Whether the calling thread is within such a scope.
    static bool active();
};

}  // namespace test_runner::detail

// What every check's macro ends in; see the top of this file.
#define TR_DETAIL_RAISE_UNLESS_HELD \
    ? static_cast<void>(0)          \
    : ::test_runner::detail::RaiseFailure{} = ::test_runner::detail::FailureMessage {}
