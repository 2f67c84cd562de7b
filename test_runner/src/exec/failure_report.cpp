// The failure text of a failing test or of the runner's main thread.
#include "exec/failure_report.hpp"

#include <atomic>
#include <iostream>

#include "core/backtrace_mode.hpp"
#include "core/environment.hpp"
#include "exec/backtrace_text.hpp"
#include "exec/stack_symbolizer.hpp"
#include "exec/thread_identity.hpp"

namespace test_runner {

namespace {

// Starts true so that the first report of the process shows the note. Atomic because failures on
// several threads may ask for it at once.
std::atomic<bool> note_due{true};

}  // namespace

void configure_failure_reports(const Environment& env) {
    const BacktraceMode mode = backtrace_mode_of(env);
    set_backtrace_mode(mode);
    // Only clears the flag: with backtraces off, a value put there by set_backtrace_note_due stays
    // as it is.
    if (mode != BacktraceMode::off)
        note_due.store(false);
}

FailurePlace place_of(const std::source_location& where) {
    return {where.file_name(), where.line(), where.column()};
}

FailurePlace place_of(const CheckPlace& where) {
    return {where.file_name(), where.line(), where.column()};
}

FailurePlace place_of(const TestDescriptor& desc) {
    return {desc.source_path, desc.start_line, desc.start_col};
}

std::string with_context(std::string_view message, std::string_view context) {
    std::string text(message);
    if (!context.empty()) {
        text += '\n';
        // Drops the context's final newline, since append_failure_text ends the message with its
        // own: "a" with "x\ny\n" gives "a\nx\ny". An empty context adds nothing, not even the
        // separating newline.
        text += context.substr(0, context.size() - 1);
    }
    return text;
}

std::string failure_text(std::string_view thread_name, std::uint64_t thread_id,
                         const FailurePlace& place, std::string_view message) {
    struct StringOut {
        std::string text;
        void add(std::string_view piece) { text += piece; }
        void add_number(std::uint64_t value) { text += std::to_string(value); }
    } out;
    append_failure_text(out, thread_name, thread_id, place, message);
    // A member of a local is not moved implicitly on return; without std::move the text would be
    // copied.
    return std::move(out.text);
}

bool take_backtrace_note() {
    // Reads and clears in one step, so that of two threads failing together just one gets true. A
    // load followed by a store could show the note twice.
    return note_due.exchange(false);
}

bool backtrace_note_due() {
    return note_due.load();
}

void set_backtrace_note_due(bool due) {
    note_due.store(due);
}

std::string report_failure(const FailurePlace& place, std::string_view message,
                           const CapturedStack* stack) {
    std::string text = failure_text(current_thread_name(), current_thread_id(), place, message);
    if (stack != nullptr)
        text += backtrace_of(*stack, backtrace_mode(), program_symbolizer());
    // The note is appended after this length and cut off again once written, so the returned text
    // ends with the failure text or its backtrace.
    const std::size_t without_note = text.size();
    if (take_backtrace_note())
        text += BACKTRACE_NOTE;
    std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cerr.flush();
    text.resize(without_note);
    return text;
}

}  // namespace test_runner
