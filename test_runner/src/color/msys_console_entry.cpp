// The built-in entry for mintty, which often runs under a TERM with no entry.
#include "color/msys_console_entry.hpp"

namespace test_runner {

TerminfoEntry msys_console_entry() {
    TerminfoEntry entry;
    entry.names = {"cygwin"};
    entry.numbers = {{"colors", 8}};
    entry.strings = {
        {"sgr0", "\x1b[0m"},
        {"bold", "\x1b[1m"},
        {"setaf", "\x1b[3%p1%dm"},
        {"setab", "\x1b[4%p1%dm"},
    };
    return entry;
}

}  // namespace test_runner
