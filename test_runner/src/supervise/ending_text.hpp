// The texts that tell how a test ended its worker process, as the test's
// report shows them after what it had printed.
#pragma once

#include <string>
#include <string_view>

#include "core/process_end.hpp"

namespace test_runner {

// "error: test crashed: signal 11 (SIGSEGV)\n"
std::string crashed_line(int sig);
// "error: test ended the process with exit status 3\n"
std::string exited_line(int status);
// "error: test timed out after 0.5s\n"
std::string timed_out_line(std::string_view seconds);

// The line that blames a test for an end of its worker that no frame named,
// from the worker's wait status.
std::string ended_line(int wait_status);

// What the test had printed, then the line on a line of its own, then what
// follows it (the frames of a hung test).
std::string with_ending(std::string printed, std::string_view line, std::string_view after = {});

}  // namespace test_runner
