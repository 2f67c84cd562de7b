// The texts that tell how a test ended its worker process.
#include "supervise/ending_text.hpp"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

namespace test_runner {

std::string crashed_line(int sig) {
    return "error: test crashed: " + signal_text(sig) + "\n";
}

std::string exited_line(int status) {
    return "error: test ended the process with exit status " + std::to_string(status) + "\n";
}

std::string timed_out_line(std::string_view seconds) {
    return "error: test timed out after " + std::string(seconds) + "s\n";
}

std::string ended_line(int wait_status) {
    // WTERMSIG and WEXITSTATUS each hold only for their own kind of end, so the signal is tested
    // first.
    if (WIFSIGNALED(wait_status))
        return crashed_line(WTERMSIG(wait_status));
    return exited_line(WEXITSTATUS(wait_status));
}

std::string with_ending(std::string printed, std::string_view line, std::string_view after) {
    // Printed text "abc" gets a newline, so that the line starts afresh; empty text gets none.
    // culprit_try finds the line by counting back from the end, so nothing may be added after the
    // last part.
    if (!printed.empty() && printed.back() != '\n')
        printed += '\n';
    printed += line;
    printed += after;
    return printed;
}

}  // namespace test_runner
