// The calling thread's live context notes, and those that an exception ended.
#include <exception>
#include <string>
#include <vector>

#include "core/failure_part.hpp"
#include "test_runner/context.hpp"

namespace test_runner::detail {

namespace {

thread_local ContextNote* innermost = nullptr;

// The lines of notes that ended while an exception passed, innermost first:
// unwinding ends them in that order.
std::vector<std::string>& unwound() {
    thread_local std::vector<std::string> lines;
    return lines;
}

// A note's line; a note whose text cannot be written (its debug_text threw,
// or failed a check) must not turn the failure it adds to into another one.
void write_line(ContextNote::Write write, const ContextNote& note, std::string& out) {
    const std::size_t start = out.size();
    const FailurePartScope making;
    try {
        write(note, out);
    } catch (...) {
        out.resize(start);
        out += "context: ";
        out += unwritten_part_text("note's text");
    }
}

}  // namespace

ContextNote::ContextNote(Write write)
    : write_(write), outer_(innermost), uncaught_at_start_(std::uncaught_exceptions()) {
    // A new note means that no exception is passing here: what an earlier one
    // left was caught by the test.
    unwound().clear();
    innermost = this;
}

void ContextNote::end() noexcept {
    innermost = outer_;
    if (std::uncaught_exceptions() > uncaught_at_start_) {
        // Out of memory here, the line is lost rather than the process.
        try {
            std::string line;
            write_line(write_, *this, line);
            unwound().push_back(std::move(line));
        } catch (...) {
        }
    } else {
        unwound().clear();
    }
}

std::string context_lines() {
    std::vector<const ContextNote*> notes;
    for (const ContextNote* note = innermost; note != nullptr; note = note->outer_)
        notes.push_back(note);
    std::string text;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
        write_line((*it)->write_, **it, text);
        text += '\n';
    }
    return text;
}

std::string take_unwound_context_lines() {
    std::vector<std::string>& lines = unwound();
    std::string text;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        text += *it;
        text += '\n';
    }
    lines.clear();
    return text;
}

}  // namespace test_runner::detail
