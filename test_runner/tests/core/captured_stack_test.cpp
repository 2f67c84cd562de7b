// Capturing the stack at a failure: only while backtraces are on.
#include "core/captured_stack.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/backtrace_mode.hpp"
#include "core/environment.hpp"
#include "test_runner/failure.hpp"

namespace test_runner {
namespace {

class BacktraceModeScope {
public:
    explicit BacktraceModeScope(BacktraceMode mode) { set_backtrace_mode(mode); }
    BacktraceModeScope(const BacktraceModeScope&) = delete;
    BacktraceModeScope& operator=(const BacktraceModeScope&) = delete;
    ~BacktraceModeScope() { set_backtrace_mode(BacktraceMode::off); }
};

TestFailure failure_raised() {
    try {
        fail("raised");
    } catch (const TestFailure& failure) {
        return failure;
    }
    return TestFailure("not raised", std::source_location::current());
}

TEST(FailCapturesTheStack, OnlyWhileBacktracesAreOn) {
    EXPECT_EQ(failure_raised().stack(), nullptr);
    {
        const BacktraceModeScope on(BacktraceMode::short_frames);
        const TestFailure failure = failure_raised();
        ASSERT_NE(failure.stack(), nullptr);
        EXPECT_FALSE(failure.stack()->addresses().empty());
        // Copies of the failure share the one capture.
        const TestFailure copy = failure;  // NOLINT(performance-unnecessary-copy-initialization)
        EXPECT_EQ(copy.stack(), failure.stack());
    }
    {
        const BacktraceModeScope full(BacktraceMode::full);
        EXPECT_NE(failure_raised().stack(), nullptr);
    }
    EXPECT_EQ(failure_raised().stack(), nullptr);
}

// Frames of distinct calls of the same function differ in their callers'
// addresses: the capture walks the whole stack, not just the top.
// (The empty statements after the calls keep them from becoming jumps, which
// would take the caller's frame off the stack.)
[[gnu::noinline]] std::shared_ptr<const CapturedStack> capture_here() {
    auto stack = CapturedStack::capture();
    asm volatile("" ::: "memory");
    return stack;
}
[[gnu::noinline]] std::shared_ptr<const CapturedStack> capture_one_deeper() {
    auto stack = capture_here();
    asm volatile("" ::: "memory");
    return stack;
}

TEST(CapturedStack, WalksTheCallersAndKeepsTheInnermostFrames) {
    const auto shallow = capture_here();
    const auto deep = capture_one_deeper();
    ASSERT_GE(shallow->addresses().size(), 3U);
    EXPECT_EQ(deep->addresses().size(), shallow->addresses().size() + 1);
    for (const std::uintptr_t address : shallow->addresses())
        EXPECT_NE(address, 0U);

    std::vector<std::uintptr_t> many(CapturedStack::MAX_FRAMES + 5);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = i + 1;
    const CapturedStack kept(many);
    ASSERT_EQ(kept.addresses().size(), CapturedStack::MAX_FRAMES);
    EXPECT_EQ(kept.addresses().front(), 1U);
    EXPECT_EQ(kept.addresses().back(), CapturedStack::MAX_FRAMES);
}

TEST(BacktraceModeOf, ReadsTheSetting) {
    struct Case {
        const char* value;
        BacktraceMode mode;
    };
    const Case cases[] = {
        {nullptr, BacktraceMode::off},          {"0", BacktraceMode::off},
        {"1", BacktraceMode::short_frames},     {"", BacktraceMode::short_frames},
        {"short", BacktraceMode::short_frames}, {"full", BacktraceMode::full},
        {"FULL", BacktraceMode::short_frames},  {"\xff", BacktraceMode::off},
    };
    for (const Case& c : cases) {
        MapEnvironment env;
        if (c.value != nullptr)
            env.set("TEST_RUNNER_BACKTRACE", c.value);
        EXPECT_EQ(backtrace_mode_of(env), c.mode) << (c.value ? c.value : "(unset)");
    }
}

}  // namespace
}  // namespace test_runner
