// Choosing whether to colour, and the terminal that colours standard output.
#pragma once

#include <memory>

#include "cli/run_options.hpp"
#include "core/color_terminal.hpp"
#include "core/environment.hpp"

namespace test_runner {

// The terminal for standard output, in this order of choice: the terminfo
// entry named by TERM; the built-in MSYS entry when TERM names no readable
// entry and MSYSCON is "mintty.exe"; on Windows the console's attributes.
// Nothing otherwise, and the report is written plain. The sink must outlive
// the terminal.
std::unique_ptr<ColorTerminal> open_color_terminal(const Environment& env, OutputSink& out);

// True when NO_COLOR is set and not empty: the user's standing request for no
// colour, whatever the program.
bool no_color_requested(const Environment& env);

// always: on; never: off; auto: on exactly when output is captured, standard
// output is a terminal and no_color_requested is false.
bool should_use_color(ColorConfig config, bool capture_on, bool stdout_is_tty, bool no_color);

}  // namespace test_runner
