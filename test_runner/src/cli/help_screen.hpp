// The text that -h/--help prints.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.hpp"

namespace test_runner {

// The whole screen: the usage line naming `program_path`, the listed options
// in table order, and the long text. It ends with a line break; print it as is.
std::string help_screen(std::string_view program_path);

// What the usage line names: the first process argument, or "..." when the
// process was started without any (an empty argument vector).
std::string_view usage_program_path(std::span<const std::string> args);

// One option's entry: the names (and value hint) padded to column 24, or on a
// line of their own when they reach it, then the wrapped help text. No final
// line break.
std::string option_row(const OptionDefinition& option);

// The help text trimmed, split at its line breaks, each line's words packed
// into rows of at most 54 characters; lines without words give no row. A word
// longer than a row stands alone on its row.
std::vector<std::string> wrap_help_text(std::string_view help);

}  // namespace test_runner
