// How a process ended, in words: the one classification of a supervised
// worker's end and of a death check's process.
#pragma once

#include <string>

namespace test_runner {

// "SIGSEGV", "SIGRTMIN+3"; "SIG?" for a number that names no signal.
std::string signal_name(int sig);

// "signal 11 (SIGSEGV)".
std::string signal_text(int sig);

// From a wait status: "signal 9 (SIGKILL)" or "exit status 1".
std::string how_it_ended(int wait_status);

}  // namespace test_runner
