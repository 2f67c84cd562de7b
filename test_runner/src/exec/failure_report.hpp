// The failure text that a failing test (or the runner's main thread) prints:
//
//   (empty line)
//   thread '{name}' ({id}) panicked at {file}:{line}:{col}:
//   {message}
//
// (the place without ":{col}" when it has no column, without ":{line}" when
// it has no line either: a failure reported by another library).
//
// followed, for the first failure of the process only, by a note on how to turn
// on backtraces, unless they are on already. With backtraces on, a failure
// raised through fail() is followed by its backtrace instead (backtrace_text.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "core/check_place.hpp"
#include "core/environment.hpp"
#include "test_runner/failure.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

struct FailurePlace {
    std::string_view file;
    std::size_t line = 0;
    std::size_t col = 0;
};

inline constexpr std::string_view BACKTRACE_NOTE =
    "note: run with `TEST_RUNNER_BACKTRACE=1` environment variable to display a backtrace\n";

// Reads TEST_RUNNER_BACKTRACE (core/backtrace_mode.hpp): set to anything but
// "0" turns backtraces on, which drops the note, and has fail() capture stacks.
void configure_failure_reports(const Environment& env);

// Where a failure raised there is reported, and where one without a place of
// its own (an escaping exception, a fatal signal) is: at the test's name.
FailurePlace place_of(const std::source_location& where);
FailurePlace place_of(const CheckPlace& where);
FailurePlace place_of(const TestDescriptor& desc);

// Appends the failure text, without the note, to out, which offers
// add(std::string_view) and add_number(std::uint64_t). The one shape serves the
// ordinary path (a string) and the handler of fatal failures (a fixed buffer:
// it must not allocate).
template <class Out>
void append_failure_text(Out& out, std::string_view thread_name, std::uint64_t thread_id,
                         const FailurePlace& place, std::string_view message) {
    out.add("\nthread '");
    out.add(thread_name);
    out.add("' (");
    out.add_number(thread_id);
    out.add(") panicked at ");
    out.add(place.file);
    if (place.line != 0) {
        out.add(":");
        out.add_number(place.line);
        if (place.col != 0) {
            out.add(":");
            out.add_number(place.col);
        }
    }
    out.add(":\n");
    out.add(message);
    out.add("\n");
}

// The message of a failure followed by the lines of its context notes (each
// ending in "\n"), as the failure text shows them: after the message, before
// the backtrace or the note.
std::string with_context(std::string_view message, std::string_view context);

// The failure text, without the note.
std::string failure_text(std::string_view thread_name, std::uint64_t thread_id,
                         const FailurePlace& place, std::string_view message);

// Claims the note: true for the first caller in the process when backtraces
// are off, false for everybody else.
bool take_backtrace_note();

// Whether the note is still due, and setting it: a supervised worker that takes
// over from another must not show it again once a report has shown it.
bool backtrace_note_due();
void set_backtrace_note_due(bool due);

// Writes the calling thread's failure text, the backtrace of the stack when
// there is one, and the note when it is due, through std::cerr in one piece:
// into the test's capture buffer when one is bound to the thread, else straight
// to standard error. Returns what it wrote, less the note.
std::string report_failure(const FailurePlace& place, std::string_view message,
                           const CapturedStack* stack = nullptr);

}  // namespace test_runner
