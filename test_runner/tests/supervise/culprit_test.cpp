// The failed try that a worker's end becomes for its culprit: what the test
// had printed, then the line that says how the worker ended, which is also the
// failure the documents show.
#include "supervise/culprit.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "wait_status.hpp"

namespace test_runner {
namespace {

TEST(CulpritTry, SaysHowTheWorkerEndedAfterWhatTheTestPrinted) {
    struct Case {
        const char* what;
        WorkerEnding ending;
        std::string output;
        std::string message;
    };
    // The base for several endings below, which copy it and set only the fields that differ.
    WorkerEnding crashed;
    crashed.ending_kind = MessageKind::crashed;
    crashed.ending_test = 4;
    crashed.ending_value = SIGSEGV;
    crashed.wait_status = killed_by(SIGSEGV);
    WorkerEnding exited = crashed;
    exited.ending_kind = MessageKind::exited;
    exited.ending_value = 3;
    exited.wait_status = exited_with(3);
    WorkerEnding quick_exit = exited;
    // With no value in the message, the exit status is taken from the wait status, so the line
    // says 5.
    quick_exit.ending_value.reset();
    quick_exit.wait_status = exited_with(5);
    // No message arrived here; the test is named through `hung`. The time limit then decides the
    // line, and the SIGTERM in the wait status is not mentioned.
    WorkerEnding hung;
    hung.hung = 4;
    hung.wait_status = killed_by(SIGTERM);
    WorkerEnding unnamed;
    unnamed.wait_status = killed_by(SIGKILL);
    // The message names test 7 while the try is made for test 4, so its SIGSEGV is left out and
    // the line tells the SIGABRT of the wait status.
    WorkerEnding other_named = crashed;
    other_named.ending_test = 7;
    other_named.wait_status = killed_by(SIGABRT);
    const std::vector<Case> cases = {
        {"its thread crashed", crashed, "crash printed\nerror: test crashed: signal 11 (SIGSEGV)\n",
         "error: test crashed: signal 11 (SIGSEGV)"},
        {"its thread called exit(3)", exited,
         "crash printed\nerror: test ended the process with exit status 3\n",
         "error: test ended the process with exit status 3"},
        {"quick_exit: the status the worker ended with", quick_exit,
         "crash printed\nerror: test ended the process with exit status 5\n",
         "error: test ended the process with exit status 5"},
        {"past its time limit, with its frames", hung,
         "hang printed\nerror: test timed out after 0.5s\n   0: frame\n",
         "error: test timed out after 0.5s"},
        {"named by nobody: how the worker ended", unnamed,
         "crash printed\nerror: test crashed: signal 9 (SIGKILL)\n",
         "error: test crashed: signal 9 (SIGKILL)"},
        {"another test named: how the worker ended", other_named,
         "crash printed\nerror: test crashed: signal 6 (SIGABRT)\n",
         "error: test crashed: signal 6 (SIGABRT)"},
    };
    for (const Case& c : cases) {
        // Of the two printed texts, the hung row uses the second and the other rows the first; the
        // frames are added only for the hung test. "crash printed" lacks a newline and gets one
        // before the ending line, while "hang printed\n" needs none.
        const CompletedTest done =
            culprit_try(c.ending, 4, {"crash printed", "hang printed\n", "   0: frame\n"}, "0.5",
                        std::chrono::milliseconds(12));
        EXPECT_EQ(done.result, TestResult::failed()) << c.what;
        EXPECT_EQ(done.output, c.output) << c.what;
        EXPECT_EQ(done.measured_time, std::chrono::milliseconds(12)) << c.what;
        ASSERT_TRUE(done.raised.has_value()) << c.what;
        EXPECT_EQ(done.raised->message, c.message) << c.what;
        // The failure's text is the ending line and what follows it, printed
        // after what the test printed itself.
        EXPECT_EQ(done.output.substr(done.raised->output_at), done.raised->text) << c.what;
        EXPECT_TRUE(done.raised->text.starts_with(c.message + "\n")) << c.what;
    }
}

TEST(CulpritTry, NothingPrintedIsJustTheLine) {
    WorkerEnding ending;
    ending.wait_status = exited_with(101);
    // No time limit is given, as the ending is not a hung one and the line has no need of it.
    const CompletedTest done = culprit_try(ending, 0, {}, std::nullopt, {});
    EXPECT_EQ(done.output, "error: test ended the process with exit status 101\n");
    // With nothing printed no newline is put in front, so the ending line starts at offset 0.
    EXPECT_EQ(done.raised->output_at, 0U);
}

}  // namespace
}  // namespace test_runner
