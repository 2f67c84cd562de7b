// The failure text that a failing test (or the runner's main thread) prints:
//
//   (empty line)
//   thread '{name}' ({id}) panicked at {file}:{line}:{col}:
//   {message}
//
// followed, for the first failure of the process only, by a note on how to turn
// on backtraces, unless they are on already.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/environment.hpp"

namespace test_runner {

struct FailurePlace {
    std::string_view file;
    std::size_t line = 0;
    std::size_t col = 0;
};

inline constexpr std::string_view BACKTRACE_NOTE =
    "note: run with `TEST_RUNNER_BACKTRACE=1` environment variable to display a backtrace\n";

// Reads TEST_RUNNER_BACKTRACE: set to anything but "0" turns backtraces on,
// which drops the note.
void configure_failure_reports(const Environment& env);

// The failure text, without the note.
std::string failure_text(std::string_view thread_name, std::uint64_t thread_id,
                         const FailurePlace& place, std::string_view message);

// Claims the note: true for the first caller in the process when backtraces
// are off, false for everybody else.
bool take_backtrace_note();

// Writes the calling thread's failure text, and the note when it is due, through
// std::cerr in one piece: into the test's capture buffer when one is bound to
// the thread, else straight to standard error.
void report_failure(const FailurePlace& place, std::string_view message);

}  // namespace test_runner
