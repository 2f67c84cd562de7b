// The first pass over the command line: which options were given, with which
// values, and which arguments are filters. Values are not looked at here.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/option_table.hpp"

namespace test_runner {

struct ReadArguments {
    // Per table row (indexed by OptionId): one entry per occurrence; a flag's
    // entries are empty texts.
    std::vector<std::vector<std::string>> values;
    // The free arguments, in order.
    std::vector<std::string> free;

    bool given(OptionId id) const;
    // The value of the option's (single) occurrence; null when it is absent.
    const std::string* value(OptionId id) const;
    const std::vector<std::string>& all_values(OptionId id) const;
};

// The message of the first fault: the syntax faults in argument order, then
// repeated options in table order. It has no "error: " prefix.
struct ArgumentError {
    std::string message;
};

// `args` excludes the program path. Syntax:
// - "--" ends option reading; later arguments are free.
// - "--name" or "--name=value": a long option; a value option without "="
//   takes the next argument, whatever it looks like.
// - "-abc": short options; a value option takes the rest of the group, or the
//   next argument when it is the group's last letter.
// - anything else, "-" included, is free.
std::variant<ReadArguments, ArgumentError> read_arguments(std::span<const std::string> args);

}  // namespace test_runner
