// The running program's own symbolizer: names, files and lines of real frames,
// functions inlined into others included. (Outside namespace test_runner, so
// that these functions do not count as the runner's.)
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/captured_stack.hpp"
#include "exec/backtrace_text.hpp"
#include "exec/stack_symbolizer.hpp"

namespace {

using test_runner::BacktraceMode;
using test_runner::CapturedStack;
using test_runner::StackFrame;

constexpr std::string_view THIS_FILE = "test_runner/tests/exec/program_symbolizer_test.cpp";

unsigned capture_line = 0;
unsigned inlined_capture_line = 0;
unsigned call_of_inlined_line = 0;

[[gnu::noinline]] std::shared_ptr<const CapturedStack> captures() {
    capture_line = __LINE__ + 1;
    auto stack = CapturedStack::capture();
    asm volatile("" ::: "memory");
    return stack;
}

[[gnu::always_inline]] inline std::shared_ptr<const CapturedStack> inlined_capture() {
    inlined_capture_line = __LINE__ + 1;
    auto stack = CapturedStack::capture();
    asm volatile("" ::: "memory");
    return stack;
}

[[gnu::noinline]] std::shared_ptr<const CapturedStack> holds_an_inlined_capture() {
    call_of_inlined_line = __LINE__ + 1;
    auto stack = inlined_capture();
    asm volatile("" ::: "memory");
    return stack;
}

[[gnu::noinline]] std::shared_ptr<const CapturedStack> captures_on_a_thread() {
    auto stack = CapturedStack::capture();
    asm volatile("" ::: "memory");
    return stack;
}

std::vector<StackFrame> frames_of(const CapturedStack& stack) {
    return test_runner::symbolize_stack(stack, test_runner::program_symbolizer());
}

// The first frame of the function, or null. A function inlined into another
// has only the plain name that the debug information gives it.
const StackFrame* find(const std::vector<StackFrame>& frames, const std::string& function) {
    for (const StackFrame& frame : frames) {
        const std::string name = test_runner::demangled(frame.symbol);
        if (name == function || name == "(anonymous namespace)::" + function + "()")
            return &frame;
    }
    return nullptr;
}

TEST(ProgramSymbolizer, NamesTheFunctionWithItsFileAndLine) {
    const std::vector<StackFrame> frames = frames_of(*captures());
    const StackFrame* frame = find(frames, "captures");
    ASSERT_NE(frame, nullptr) << test_runner::backtrace_text(frames);
    EXPECT_EQ(frame->file, THIS_FILE);
    EXPECT_EQ(frame->line, capture_line);
    // The capture itself is the innermost frame.
    EXPECT_EQ(test_runner::demangled(frames.front().symbol),
              "test_runner::CapturedStack::capture()");
    // The test's own frames come first in the short form.
    const std::vector<StackFrame> shown =
        test_runner::frames_to_show(frames, BacktraceMode::short_frames);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(test_runner::demangled(shown.front().symbol), "(anonymous namespace)::captures()");
}

TEST(ProgramSymbolizer, GivesAFrameForAFunctionInlinedIntoAnother) {
    const std::vector<StackFrame> frames = frames_of(*holds_an_inlined_capture());
    const StackFrame* inlined = find(frames, "inlined_capture");
    const StackFrame* holder = find(frames, "holds_an_inlined_capture");
    ASSERT_NE(inlined, nullptr) << test_runner::backtrace_text(frames);
    ASSERT_NE(holder, nullptr) << test_runner::backtrace_text(frames);
    EXPECT_EQ(holder, inlined + 1) << "the inlined function comes first, at the same address";
    EXPECT_EQ(holder->address, inlined->address);
    EXPECT_EQ(inlined->line, inlined_capture_line);
    EXPECT_EQ(holder->line, call_of_inlined_line);
    EXPECT_EQ(holder->file, THIS_FILE);
}

// Failures of tests running at the same time are symbolised at the same
// time, the first ones while the debug information is still being read.
TEST(ProgramSymbolizer, ServesThreadsAtOnce) {
    constexpr int THREADS = 4;
    std::latch start(THREADS);
    std::vector<std::vector<StackFrame>> found(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            const auto stack = captures_on_a_thread();
            start.arrive_and_wait();
            found[static_cast<std::size_t>(i)] = frames_of(*stack);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<StackFrame>& frames : found)
        EXPECT_NE(find(frames, "captures_on_a_thread"), nullptr)
            << test_runner::backtrace_text(frames);
}

}  // namespace
