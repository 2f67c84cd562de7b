// The ncurses calls behind ncurses_reference.hpp. term.h defines a macro for
// every capability's long name, so it is kept inside this one file.
#include "ncurses_reference.hpp"

#include <curses.h>
#include <fcntl.h>
#include <stdlib.h>
#include <term.h>
#include <unistd.h>

namespace test_runner::testing::ncurses {
namespace {

std::string put_buffer;

int put_char(int c) {
    put_buffer.push_back(static_cast<char>(c));
    return c;
}

// A descriptor that is no terminal, so that ncurses sees no line speed and
// never pads with NUL characters.
int quiet_descriptor() {
    static int fd = open("/dev/null", O_WRONLY);
    return fd;
}

std::vector<std::string> names_of(const char* const* table) {
    std::vector<std::string> names;
    for (std::size_t i = 0; table[i] != nullptr; ++i)
        names.emplace_back(table[i]);
    return names;
}

}  // namespace

bool load_entry(const std::string& directory, const std::string& name) {
    if (cur_term != nullptr)
        del_curterm(cur_term);
    setenv("TERMINFO", directory.c_str(), 1);
    int status = 0;
    setupterm(name.c_str(), quiet_descriptor(), &status);
    // Hard-copy terminals load with a complaint; generic ones do not load.
    return cur_term != nullptr;
}

ExtendedNames extended_names() {
    ExtendedNames names;
    const TERMTYPE& type = cur_term->type;
    std::size_t at = 0;
    for (unsigned i = 0; i < type.ext_Booleans; ++i)
        names.booleans.emplace_back(type.ext_Names[at++]);
    for (unsigned i = 0; i < type.ext_Numbers; ++i)
        names.numbers.emplace_back(type.ext_Names[at++]);
    for (unsigned i = 0; i < type.ext_Strings; ++i)
        names.strings.emplace_back(type.ext_Names[at++]);
    return names;
}

bool flag_capability(const std::string& name) {
    return tigetflag(name.c_str()) == 1;
}

std::optional<int> number_capability(const std::string& name) {
    int value = tigetnum(name.c_str());
    if (value < 0)
        return std::nullopt;
    return value;
}

std::optional<std::string> string_capability(const std::string& name) {
    const char* value = tigetstr(name.c_str());
    // (char*)-1 marks a name that is no string capability.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> expand(const std::string& capability, const std::array<int, 9>& params) {
    const char* result = tiparm(capability.c_str(), long{params[0]}, long{params[1]},
                                long{params[2]}, long{params[3]}, long{params[4]}, long{params[5]},
                                long{params[6]}, long{params[7]}, long{params[8]});
    if (result == nullptr)
        return std::nullopt;
    return std::string(result);
}

std::string put_string(const std::string& text) {
    put_buffer.clear();
    tputs(text.c_str(), 1, put_char);
    return put_buffer;
}

std::vector<std::string> boolean_names() {
    return names_of(boolnames);
}
std::vector<std::string> number_names() {
    return names_of(numnames);
}
std::vector<std::string> string_names() {
    return names_of(strnames);
}

}  // namespace test_runner::testing::ncurses
