// Plain and coloured pieces of the console formats.
#include "report/console_output.hpp"

#include <cassert>

namespace test_runner {

ConsoleOutput::ConsoleOutput(OutputSink& out, ColorTerminal* color) : out_(out), color_(color) {
    // Colour changes and text must reach the same device, or the colours would
    // land on the wrong bytes.
    assert(color == nullptr || static_cast<OutputSink*>(color) == &out);
}

void ConsoleOutput::add(std::string_view text) {
    pending_ += text;
}

IoStatus ConsoleOutput::add_colored(std::string_view word, unsigned color) {
    if (color_ == nullptr) {
        add(word);
        return {};
    }
    TEST_RUNNER_TRY(write_pending());
    TEST_RUNNER_TRY(color_->set_foreground(color));
    TEST_RUNNER_TRY(out_.write(word));
    return color_->reset_colors();
}

IoStatus ConsoleOutput::flush() {
    TEST_RUNNER_TRY(write_pending());
    return out_.flush();
}

IoStatus ConsoleOutput::plain(std::string_view text) {
    add(text);
    return flush();
}

IoStatus ConsoleOutput::colored(std::string_view word, unsigned color) {
    TEST_RUNNER_TRY(add_colored(word, color));
    return flush();
}

IoStatus ConsoleOutput::write_pending() {
    if (pending_.empty())
        return {};
    // Emptied whether or not the write succeeds: a failed write ends the run,
    // and the buffer keeps its room for the next line.
    IoStatus written = out_.write(pending_);
    pending_.clear();
    return written;
}

}  // namespace test_runner
