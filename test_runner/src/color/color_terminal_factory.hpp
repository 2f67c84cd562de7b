// Choosing whether to colour, and the terminal that colours standard output.
#pragma once

#include <memory>

#include "core/environment.hpp"
#include "core/color_terminal.hpp"
#include "cli/run_options.hpp"

namespace test_runner {

// The terminal for standard output, in this order of choice: the terminfo
// entry named by TERM; the built-in MSYS entry when TERM names no readable
// entry and MSYSCON is "mintty.exe"; on Windows the console's attributes.
// Nothing otherwise, and the report is written plain. The sink must outlive
// the terminal.
std::unique_ptr<ColorTerminal> open_color_terminal(const Environment& env, OutputSink& out);

// always: on; never: off; auto: on exactly when output is captured and
// standard output is a terminal.
bool should_use_color(ColorConfig config, bool capture_on, bool stdout_is_tty);

}  // namespace test_runner
