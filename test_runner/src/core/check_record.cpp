// Recording a failed check that lets the test go on.
#include "core/check_record.hpp"

#include <unistd.h>

#include <iostream>
#include <memory>

#include "core/backtrace_mode.hpp"
#include "core/captured_stack.hpp"
#include "core/check_binding.hpp"
#include "core/failed_checks.hpp"
#include "core/sinks.hpp"

namespace test_runner {

namespace {

// The stack of the failed check, when backtraces are on: the test's final
// failure, raised at its first failed check, shows it.
std::shared_ptr<const CapturedStack> stack_when_wanted(const FailedChecks* checks) {
    if (backtrace_mode() == BacktraceMode::off || (checks != nullptr && checks->count() > 0))
        return nullptr;
    return CapturedStack::capture();
}

std::string stray_note(std::string_view charged, CheckEnding ending) {
    std::string note = charged.empty()
                           ? std::string("note: no test owns this thread, and no test is running\n")
                           : "note: no test owns this thread: the check counts for the tests "
                             "running, " +
                                 std::string(charged) + "\n";
    if (ending == CheckEnding::ends_thread)
        note += "note: the failed assertion ends this thread\n";
    return note;
}

}  // namespace

std::string failed_check_text(std::source_location where, std::string_view lines,
                              std::string_view context) {
    std::string text = "check failed at ";
    text += where.file_name();
    text += ':';
    text += std::to_string(where.line());
    text += ':';
    text += std::to_string(where.column());
    text += ":\n";
    text += lines;
    text += '\n';
    text += context;
    return text;
}

void record_failed_check(std::source_location where, std::string_view lines,
                         std::string_view context, CheckEnding ending) {
    std::string text = failed_check_text(where, lines, context);
    const std::shared_ptr<FailedChecks>& checks = bound_failed_checks();
    const std::shared_ptr<const CapturedStack> stack = stack_when_wanted(checks.get());
    if (checks && ending == CheckEnding::goes_on && checks->add(where, stack)) {
        std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cerr.flush();
        return;
    }
    // Nobody reads this thread's output for a test: the text goes straight
    // to standard error, and to the output of every test it is charged to.
    // The names are known only once charged, so the note is settled after.
    const std::string charged = FailedChecks::charge_running(
        where, stack,
        text + "note: no test owns the thread of this check; it counts for every test running\n");
    text += stray_note(charged, ending);
    (void)write_all(STDERR_FILENO, text);
}

}  // namespace test_runner
