// Plain and coloured pieces of the console formats.
#include "report/console_output.hpp"

#include <cassert>

namespace test_runner {

ConsoleOutput::ConsoleOutput(OutputSink& out, ColorTerminal* color) : out_(out), color_(color) {
    // Colour changes and text must reach the same device, or the colours would
    // land on the wrong bytes.
    assert(color == nullptr || static_cast<OutputSink*>(color) == &out);
}

IoStatus ConsoleOutput::plain(std::string_view text) {
    TEST_RUNNER_TRY(out_.write(text));
    return out_.flush();
}

IoStatus ConsoleOutput::colored(std::string_view word, unsigned color) {
    if (color_ == nullptr)
        return plain(word);
    TEST_RUNNER_TRY(color_->set_foreground(color));
    TEST_RUNNER_TRY(out_.write(word));
    TEST_RUNNER_TRY(color_->reset_colors());
    return out_.flush();
}

}  // namespace test_runner
