// The calling thread's live context notes, and those that an exception ended.
#include <dlfcn.h>

#include <exception>
#include <string>
#include <vector>

#include "core/failure_piece.hpp"
#include "test_runner/context.hpp"

namespace test_runner::detail {

namespace {

thread_local ContextNote* innermost = nullptr;

// The lines of notes that ended while an exception passed, innermost first:
// unwinding ends them in that order. Made on a thread's first such line only:
// a thread that never keeps one (most tests) registers no destructor for it.
thread_local bool kept_lines = false;

std::vector<std::string>& unwound() {
    thread_local std::vector<std::string> lines;
    kept_lines = true;
    return lines;
}

// Whose lines they are. An exception that passes a note and is caught on the
// way leaves the note's line behind, and the next exception to escape may be
// thrown where no note is made or ended: only the handlers tell the two apart.
// unwound_level is the count of uncaught exceptions when the first line was
// kept, the exception's; caught_below counts the handlers entered since that
// took an exception at that level (the exception's, or a later one at the
// level of its thrower), less those left by `throw;`. The handler that takes
// the lines is the one; a second means they belong to an exception caught on
// the way. Plain values: the hooks below may run as the thread ends.
thread_local int unwound_level = 0;
thread_local int caught_below = 0;

void forget_unwound() {
    if (kept_lines)
        unwound().clear();
    unwound_level = 0;
    caught_below = 0;
}

void exception_caught() noexcept {
    if (std::uncaught_exceptions() < unwound_level)
        ++caught_below;
}

void exception_rethrown() noexcept {
    if (std::uncaught_exceptions() < unwound_level)
        --caught_below;
}

// A note's line; a note whose text cannot be written (its debug_text threw,
// or failed a check) must not turn the failure it adds to into another one.
void write_line(ContextNote::Write write, const ContextNote& note, std::string& out) {
    const std::size_t start = out.size();
    const FailurePieceScope making;
    try {
        write(note, out);
    } catch (...) {
        out.resize(start);
        out += "context: ";
        out += unwritten_piece_text("note's text");
    }
}

}  // namespace

ContextNote::ContextNote(Write write)
    : write_(write), outer_(innermost), uncaught_at_start_(std::uncaught_exceptions()) {
    // A new note means that no exception is passing here: what an earlier one
    // left was caught by the test.
    forget_unwound();
    innermost = this;
}

void ContextNote::end() noexcept {
    innermost = outer_;
    if (std::uncaught_exceptions() > uncaught_at_start_) {
        // Lines of an exception caught since belong to no exception now.
        if (!kept_lines || unwound().empty() || caught_below > 0) {
            forget_unwound();
            unwound_level = std::uncaught_exceptions();
        }
        // Out of memory here, the line is lost rather than the process.
        try {
            std::string line;
            write_line(write_, *this, line);
            unwound().push_back(std::move(line));
        } catch (...) {
        }
    } else {
        forget_unwound();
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
    std::string text;
    if (!kept_lines) {
        forget_unwound();
        return text;
    }
    std::vector<std::string>& lines = unwound();
    if (caught_below <= 1) {
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            text += *it;
            text += '\n';
        }
    }
    forget_unwound();
    return text;
}

}  // namespace test_runner::detail

// The C++ library's entries for entering a handler and for `throw;`, seen on
// their way. Defined weak in the program, they stand in front of those of a
// shared C++ library; a program linked with a static one keeps that one's
// alone, and then shows the notes of an exception caught on the way until a
// note is made or ends.
namespace {

template <class Entry>
Entry library_entry(const char* name) {
    return reinterpret_cast<Entry>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" __attribute__((weak)) void* __cxa_begin_catch(void* exception) noexcept {
    using Entry = void* (*)(void*) noexcept;
    static const Entry library = library_entry<Entry>("__cxa_begin_catch");
    void* const caught = library(exception);
    test_runner::detail::exception_caught();
    return caught;
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" __attribute__((weak, noreturn)) void __cxa_rethrow() {
    using Entry = void (*)();
    static const Entry library = library_entry<Entry>("__cxa_rethrow");
    test_runner::detail::exception_rethrown();
    library();
    std::terminate();
}
