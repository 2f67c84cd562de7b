// The pieces of a failure's text that run code of the test's own (the
// debug_text of a value or of a context note, what operator<< writes of a
// streamed value). While the runner makes one, a check that fails in that code
// can neither add a failure of its own to the test nor write the context notes
// again (a note's text may be what failed): it raises its failure, which ends
// the piece, and the text shows the piece as one that could not be written.
#pragma once

#include <string>
#include <string_view>

namespace test_runner::detail {

// Marks the calling thread as making a piece of a failure's text.
class FailurePieceScope {
public:
    FailurePieceScope();
    FailurePieceScope(const FailurePieceScope&) = delete;
    FailurePieceScope& operator=(const FailurePieceScope&) = delete;
    ~FailurePieceScope();
};

// Whether the calling thread is making a piece of a failure's text: a failing
// check there raises its failure as it is, without context notes, whatever its
// severity.
bool making_failure_piece();

// Called in the handler of what ended the piece: "(the {piece} could not be
// written: it failed a check)" for a failure, "(...: it threw an exception)"
// for anything else.
std::string unwritten_piece_text(std::string_view piece);

}  // namespace test_runner::detail
