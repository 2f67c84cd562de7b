// Recording a failed check that lets the test go on.
#include "core/check_record.hpp"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "core/backtrace_mode.hpp"
#include "core/captured_stack.hpp"
#include "core/check_binding.hpp"
#include "core/failed_checks.hpp"
#include "core/failure_break.hpp"
#include "core/sinks.hpp"

namespace test_runner {

namespace {

// The stack of the failed check, when backtraces are on: the test's final
// failure, raised at its first failed check, shows it.
std::shared_ptr<const CapturedStack> stack_when_wanted(
    const FailedChecks* checks, std::optional<const CapturedStack*> raised_stack) {
    if (backtrace_mode() == BacktraceMode::off || (checks != nullptr && checks->count() > 0))
        return nullptr;
    if (!raised_stack)
        return CapturedStack::capture();
    if (*raised_stack == nullptr)
        return nullptr;
    return std::make_shared<const CapturedStack>((*raised_stack)->addresses());
}

// What standard error shows after the check's text: the tests it counts for.
std::string stray_note(std::string_view charged) {
    if (charged.empty())
        return "note: this thread belongs to no test, and no test is running\n";
    std::string note =
        "note: this thread belongs to no test; the failure counts for every test running: ";
    note += charged;
    note += '\n';
    return note;
}

// What the output of each of those tests shows after the check's text.
constexpr std::string_view CHARGED_NOTE =
    "note: this failure came from a thread that belongs to no test; it counts for every test "
    "running\n";

std::string_view ending_note(CheckEnding ending) {
    return ending == CheckEnding::ends_thread ? "note: the failed assertion ends its thread\n" : "";
}

}  // namespace

std::string failed_check_text(const CheckPlace& where, std::string_view lines,
                              std::string_view context) {
    std::string text(FAILED_CHECK_TEXT_START);
    text += where.file_name();
    // A place without a line (a failure that another library reported with
    // no place of its own) is its file alone, one without a column its file
    // and line.
    if (where.line() != 0) {
        text += ':';
        text += std::to_string(where.line());
        if (where.column() != 0) {
            text += ':';
            text += std::to_string(where.column());
        }
    }
    text += ":\n";
    text += lines;
    text += '\n';
    text += context;
    return text;
}

void record_failed_check(const CheckPlace& where, std::string_view lines, std::string_view context,
                         CheckEnding ending, std::optional<const CapturedStack*> raised_stack) {
    break_on_failure_point();
    std::string text = failed_check_text(where, lines, context);
    FailedChecks* checks = bound_checks();
    const std::shared_ptr<const CapturedStack> stack = stack_when_wanted(checks, raised_stack);
    if (checks != nullptr && ending == CheckEnding::goes_on && checks->add(where, stack, text)) {
        std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cerr.flush();
        return;
    }
    // Nobody reads this thread's output for a test: the text goes straight
    // to standard error, and to the output of every test it is charged to.
    // The names are known only once charged, so the note is settled after.
    const std::string_view ending_text = ending_note(ending);
    const std::string charged = FailedChecks::charge_running(
        where, stack, text + std::string(CHARGED_NOTE) + std::string(ending_text));
    text += stray_note(charged);
    text += ending_text;
    (void)write_all(STDERR_FILENO, text);
}

}  // namespace test_runner
