// The built-in terminfo entry used for the MSYS console (mintty).
#pragma once

#include "color/terminfo_entry.hpp"

namespace test_runner {

// Exactly: sgr0 = ESC "[0m", bold = ESC "[1m", setaf = ESC "[3%p1%dm",
// setab = ESC "[4%p1%dm", colors = 8.
TerminfoEntry msys_console_entry();

}  // namespace test_runner
