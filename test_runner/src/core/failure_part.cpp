// The parts of a failure's text that run code of the test's own.
#include "core/failure_part.hpp"

#include <exception>

#include "test_runner/failure.hpp"
#include "test_runner/failure_message.hpp"

namespace test_runner::detail {

namespace {

// Runs a callback that makes one part of a failure's text and turns whatever it throws into a
// short note in its place. The depth is per thread and a count, not a flag, so when a nested part
// ends the outer one still reads as being made.
thread_local int part_depth = 0;

}  // namespace

FailurePartScope::FailurePartScope() {
    ++part_depth;
}

FailurePartScope::~FailurePartScope() {
    --part_depth;
}

bool making_failure_part() {
    return part_depth > 0;
}

std::string unwritten_part_text(std::string_view part) {
    std::string_view reason = "it threw an exception";
    try {
        // Rethrows the exception in flight to sort it by type, so this must run inside a catch
        // handler; with none active, the throw terminates the process.
        throw;
    } catch (const TestFailure&) {
        reason = "it failed a check";
    } catch (...) {
    }
    std::string text = "(the ";
    text += part;
    text += " could not be written: ";
    text += reason;
    text += ')';
    return text;
}

std::string failure_part(std::string (*make)(const void*), const void* value,
                         std::string_view part) {
    const FailurePartScope making;
    try {
        return make(value);
    } catch (...) {
        return unwritten_part_text(part);
    }
}

}  // namespace test_runner::detail
