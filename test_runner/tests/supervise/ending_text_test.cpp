// How a test's report tells the end of its worker.
#include "supervise/ending_text.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "wait_status.hpp"

namespace test_runner {
namespace {

TEST(EndingText, NamesSignals) {
    EXPECT_EQ(signal_name(SIGSEGV), "SIGSEGV");
    EXPECT_EQ(signal_name(SIGABRT), "SIGABRT");
    EXPECT_EQ(signal_name(SIGKILL), "SIGKILL");
    // Real-time signals are named by their distance from SIGRTMIN, whose value glibc gives only at
    // run time.
    EXPECT_EQ(signal_name(SIGRTMIN + 3), "SIGRTMIN+3");
    EXPECT_EQ(signal_name(0), "SIG?");
    EXPECT_EQ(signal_name(1000), "SIG?");
}

TEST(EndingText, Lines) {
    EXPECT_EQ(crashed_line(SIGSEGV), "error: test crashed: signal 11 (SIGSEGV)\n");
    EXPECT_EQ(exited_line(3), "error: test ended the process with exit status 3\n");
    EXPECT_EQ(timed_out_line("0.5"), "error: test timed out after 0.5s\n");
    // ended_line chooses between the crash and the exit wording by the kind of wait status, so the
    // two helpers are checked first.
    ASSERT_TRUE(WIFSIGNALED(killed_by(SIGKILL)));
    ASSERT_TRUE(WIFEXITED(exited_with(4)));
    EXPECT_EQ(ended_line(killed_by(SIGKILL)), "error: test crashed: signal 9 (SIGKILL)\n");
    EXPECT_EQ(ended_line(exited_with(4)), "error: test ended the process with exit status 4\n");
    // SIGBUS is 7 on Linux for x86 and ARM; some other platforms number it differently.
    EXPECT_EQ(how_it_ended(killed_by(SIGBUS)), "signal 7 (SIGBUS)");
    EXPECT_EQ(how_it_ended(exited_with(0)), "exit status 0");
}

TEST(EndingText, FollowsWhatTheTestPrintedOnALineOfItsOwn) {
    const std::string line = crashed_line(SIGABRT);
    EXPECT_EQ(with_ending("", line), line);
    EXPECT_EQ(with_ending("done\n", line), "done\n" + line);
    // Only text without a final newline gets one added. Empty output gets none, or the report
    // would start with a blank line.
    EXPECT_EQ(with_ending("partial", line), "partial\n" + line);
    EXPECT_EQ(with_ending("x\n", line, "stack backtrace:\n"), "x\n" + line + "stack backtrace:\n");
}

}  // namespace
}  // namespace test_runner
