// The system's ncurses terminfo library, as a reference to compare with.
// Tests only: the runner itself never links it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace test_runner::testing::ncurses {

// Makes the entry `name` of the database directory `directory` the current
// terminal. False when ncurses will not load it (as for generic entries).
bool load_entry(const std::string& directory, const std::string& name);

// The current terminal's user-defined capability names, by kind.
struct ExtendedNames {
    std::vector<std::string> booleans;
    std::vector<std::string> numbers;
    std::vector<std::string> strings;
};
ExtendedNames extended_names();

bool flag_capability(const std::string& name);
std::optional<int> number_capability(const std::string& name);
std::optional<std::string> string_capability(const std::string& name);

// The capability expanded with nine number parameters; nothing when ncurses
// gives no result.
std::optional<std::string> expand(const std::string& capability, const std::array<int, 9>& params);

// What ncurses sends to the terminal for an expanded string: delays carried
// out (as nothing, on a device without a speed) and removed.
std::string put_string(const std::string& text);

std::vector<std::string> boolean_names();
std::vector<std::string> number_names();
std::vector<std::string> string_names();

}  // namespace test_runner::testing::ncurses
