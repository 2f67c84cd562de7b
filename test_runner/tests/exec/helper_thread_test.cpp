// HelperThread: whose checks its failures count for, where its output goes, and
// when it is joined.
#include "test_runner/helper_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <utility>

#include "core/check_binding.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "exec/test_body.hpp"
#include "exec/thread_identity.hpp"
#include "test_runner/test_runner.hpp"

namespace test_runner {
namespace {

class Helpers : public testing::Test {
protected:
    void SetUp() override {
        install_capturing_streams();
        configure_failure_reports(MapEnvironment());
        (void)take_backtrace_note();
    }

    static CompletedTest run(void (*fn)()) {
        const TestDescriptor desc{.name = "t", .source_path = "dir/cases.cpp", .test_fn = fn};
        CompletedTest done;
        std::thread([&] {
            set_current_thread_identity("t", 7);
            done = run_test_body(desc, {});
        }).join();
        return done;
    }
};

// The helper's output comes in one piece, where it is joined; its failed
// assertion ends its function and counts as a check; the test goes on.
TEST_F(Helpers, WorkForTheTestThatStartsThem) {
    const CompletedTest done = run([] {
        std::cout << "test before\n";
        HelperThread helper([] {
            std::cout << "helper ";
            std::cout << "line\n";
            TR_ASSERT(false, "helper gave up");
            std::cout << "not reached\n";
        });
        helper.join();
        EXPECT_FALSE(helper.joinable());
        std::cout << "test after, " << failed_check_count() << " failed\n";
    });
    EXPECT_EQ(done.result, TestResult::failed());
    const std::string failure_start = done.output.substr(0, done.output.find("check failed at"));
    EXPECT_EQ(failure_start, "test before\nhelper line\n");
    EXPECT_NE(done.output.find(":\nhelper gave up\ntest after, 1 failed\n"), std::string::npos)
        << done.output;
}

// Joined by its destructor, and by a move assignment before it takes another.
TEST_F(Helpers, NeverOutliveTheirHolder) {
    static std::atomic<int> ended{0};
    static std::atomic<bool> released{false};
    ended = 0;
    released = false;
    {
        HelperThread first([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++ended;
        });
        HelperThread second;
        EXPECT_FALSE(second.joinable());
        second = std::move(first);
        EXPECT_FALSE(first.joinable());  // NOLINT(bugprone-use-after-move): moved from on purpose
        EXPECT_TRUE(second.joinable());
        second = HelperThread([] {
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++ended;
        });
        EXPECT_EQ(ended, 1);
        released = true;
    }
    EXPECT_EQ(ended, 2);
    HelperThread none;
    none.join();
}

// Started outside any test, a helper belongs to no test: its failed check
// goes to standard error.
TEST_F(Helpers, OutsideATestTheyBelongToNoTest) {
    testing::internal::CaptureStderr();
    HelperThread([] { TR_CHECK(false, "on its own"); }).join();
    const std::string standard_error = testing::internal::GetCapturedStderr();
    EXPECT_NE(standard_error.find("on its own\nnote: this thread belongs to no test"),
              std::string::npos)
        << standard_error;
}

}  // namespace
}  // namespace test_runner
