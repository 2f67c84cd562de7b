// How the console formats put a piece of text on standard output: plain or as
// a coloured status word, flushed after every piece.
#pragma once

#include <string_view>

#include "core/color_terminal.hpp"
#include "core/io.hpp"

namespace test_runner {

// The output of a console writer. Every piece is flushed at once, so that
// progress shows while tests run and, in serial mode, a running test's name is
// on screen before it ends.
class ConsoleOutput {
public:
    // color is null when colour is off; otherwise it is the terminal behind out.
    ConsoleOutput(OutputSink& out, ColorTerminal* color);

    // Writes the text, then flushes.
    IoStatus plain(std::string_view text);
    // With colour on: set_foreground, the word, reset_colors, then flush.
    // With colour off: the same as plain.
    IoStatus colored(std::string_view word, unsigned color);

private:
    OutputSink& out_;
    ColorTerminal* color_;
};

}  // namespace test_runner
