// How the console formats put text on standard output: plain or as a coloured
// status word, a line at a time.
#pragma once

#include <string>
#include <string_view>

#include "core/color_terminal.hpp"
#include "core/io.hpp"

namespace test_runner {

// The output of a console writer. The pieces of a line are gathered and go out
// with one write when the line ends, so that a reader of a pipe or a terminal
// sees whole lines, and tests printing on their own never land inside one.
// Every line, and every piece that must show at once (the name of a running
// test, a progress mark), is flushed as it is written.
class ConsoleOutput {
public:
    // color is null when colour is off; otherwise it is the terminal behind out.
    ConsoleOutput(OutputSink& out, ColorTerminal* color);

    // Adds text to the pending line; nothing is written yet.
    void add(std::string_view text);
    // Adds a coloured word to the pending line. With colour on, the pending
    // text and the word are written now, between the colour changes, since
    // the terminal's colour changes cannot wait in the line.
    IoStatus add_colored(std::string_view word, unsigned color);
    // Writes the pending text, if any, with one write, then flushes.
    IoStatus flush();

    // add(text), then flush().
    IoStatus plain(std::string_view text);
    // add_colored(word, color), then flush().
    IoStatus colored(std::string_view word, unsigned color);

private:
    IoStatus write_pending();

    OutputSink& out_;
    ColorTerminal* color_;
    std::string pending_;
};

}  // namespace test_runner
