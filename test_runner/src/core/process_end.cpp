// How a process ended, in words.
#include "core/process_end.hpp"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

namespace test_runner {

// Puts a signal or a wait status into words. how_it_ended sends a death by signal through
// signal_text, which joins the number to the name found here, and reads anything else as an exit
// status.
std::string signal_name(int sig) {
    if (const char* abbrev = ::sigabbrev_np(sig))
        return std::string("SIG") + abbrev;
    if (sig >= SIGRTMIN && sig <= SIGRTMAX)
        return "SIGRTMIN+" + std::to_string(sig - SIGRTMIN);
    return "SIG?";
}

std::string signal_text(int sig) {
    return "signal " + std::to_string(sig) + " (" + signal_name(sig) + ")";
}

std::string how_it_ended(int wait_status) {
    if (WIFSIGNALED(wait_status))
        return signal_text(WTERMSIG(wait_status));
    // Valid for a process that has exited; the status of one merely stopped would show its stop
    // signal as an exit status.
    return "exit status " + std::to_string(WEXITSTATUS(wait_status));
}

}  // namespace test_runner
