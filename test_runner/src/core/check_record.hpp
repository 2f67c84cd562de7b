// Recording a failed check that lets the test go on:
//
//   check failed at {file}:{line}:{col}:   ("{file}:{line}:" at a place
//                                           without a column)
//   {the lines of the failure}
//   context: {note}                      (one per live note, outermost first)
//
// On a thread bound to a test, the text goes through std::cerr (into the
// test's captured output) and the test counts the check. On a thread of no
// test, it goes straight to standard error with a note naming the tests it
// was charged to, and each of them shows it in its own output too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/check_place.hpp"

namespace test_runner {

// What the failed check does next: goes on, or (a fatal check on a thread of
// no test) ends the thread.
enum class CheckEnding { goes_on, ends_thread };

// How the text of every failed check begins, at the start of a line.
inline constexpr std::string_view FAILED_CHECK_TEXT_START = "check failed at ";

// The text above; context is the note lines, each ending in "\n".
std::string failed_check_text(const CheckPlace& where, std::string_view lines,
                              std::string_view context);

class CapturedStack;

// Writes and counts the failed check; lines end without a line break. With
// backtraces on, the stack of the first failed check of a test is kept for the
// test's failure: the calling thread's, or raised_stack when given (a failure
// raised on a helper thread and caught once its stack unwound; null for an
// exception, which has no stack to show).
void record_failed_check(const CheckPlace& where, std::string_view lines, std::string_view context,
                         CheckEnding ending = CheckEnding::goes_on,
                         std::optional<const CapturedStack*> raised_stack = std::nullopt);

}  // namespace test_runner
