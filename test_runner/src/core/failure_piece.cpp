// The pieces of a failure's text that run code of the test's own.
#include "core/failure_piece.hpp"

#include <exception>

#include "test_runner/failure.hpp"
#include "test_runner/failure_message.hpp"

namespace test_runner::detail {

namespace {

// Makes one piece of a failure's text through a callback, replacing the piece with a note if the
// callback throws. Each thread counts its own open scopes, so nested pieces keep
// making_failure_piece true until the outermost scope closes.
thread_local int piece_depth = 0;

}  // namespace

FailurePieceScope::FailurePieceScope() {
    ++piece_depth;
}

FailurePieceScope::~FailurePieceScope() {
    --piece_depth;
}

bool making_failure_piece() {
    return piece_depth > 0;
}

std::string unwritten_piece_text(std::string_view piece) {
    std::string_view reason = "it threw an exception";
    try {
        // A bare throw needs an exception being handled, which failure_piece's catch block
        // provides; called elsewhere it would end the process.
        throw;
    } catch (const TestFailure&) {
        reason = "it failed a check";
    } catch (...) {
    }
    std::string text = "(the ";
    text += piece;
    text += " could not be written: ";
    text += reason;
    text += ')';
    return text;
}

std::string failure_piece(std::string (*make)(const void*), const void* value,
                          std::string_view piece) {
    // Declared outside the try, so the depth stays raised while the handler writes the note too.
    const FailurePieceScope making;
    try {
        return make(value);
    } catch (...) {
        return unwritten_piece_text(piece);
    }
}

}  // namespace test_runner::detail
