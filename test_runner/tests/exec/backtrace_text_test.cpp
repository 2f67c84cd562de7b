// Which frames a backtrace shows, and how it reads.
#include "exec/backtrace_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test_runner {
namespace {

// Frames as the program's symbolizer gives them: linkage names where the debug
// information has them, plain names for lambdas and functions of anonymous
// namespaces, source files from the repository root.
StackFrame frame(std::string symbol, std::string file = "", unsigned line = 0) {
    return {0x1000, std::move(symbol), std::move(file), line};
}

// The innermost frame of a captured stack, so a backtrace that kept it would open with the
// runner's own work. Its linkage name places it in namespace test_runner.
const StackFrame CAPTURE = frame("_ZN11test_runner13CapturedStack7captureEv",
                                 "test_runner/src/core/captured_stack.cpp", 34);
const StackFrame FAIL = frame(
    "_ZN11test_runner4failENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESt15source_location",
    "test_runner/src/core/fail.cpp", 15);
// A check's helper, instantiated in the test's file: found by its namespace
// alone when a duplicate copy left it without a file.
const StackFrame CHECK_HELPER =
    frame("_ZN11test_runner6detail9assert_eqImiEEvSt15source_locationRKT_RKT0_");
// The two frames a reader wants to see: a helper in namespace t, and the test that calls it.
// Neither the namespace nor the path belongs to the runner.
const StackFrame USER_HELPER = frame("_ZN1t12check_countsEv", "crates/service/tests/x.cpp", 20);
const StackFrame USER_TEST = frame("_ZN1t4testEv", "crates/service/tests/x.cpp", 42);
// The symbol carries no namespace, so only the path under test_runner/src/ marks this frame as the
// runner's. CHECK_HELPER is the opposite case, with a namespace and no file.
const StackFrame BODY_LAMBDA = frame("operator()", "test_runner/src/exec/test_body.cpp", 102);
const StackFrame CALL_CATCHING =
    frame("call_catching<...>", "test_runner/src/exec/test_body.cpp", 42);
const StackFrame RUN_TEST_BODY =
    frame("_ZN11test_runner13run_test_bodyERKNS_14TestDescriptorERKNS_16TestBodySettingsE",
          "test_runner/src/exec/test_body.cpp", 99);
// Thread start-up frames are not the runner's by name or file. The short form still leaves them
// out, because they lie below the runner frames that called the test.
const StackFrame START_THREAD = frame("start_thread", "./nptl/pthread_create.c", 442);
const StackFrame CLONE = frame("clone3");

std::vector<std::string> symbols_of(const std::vector<StackFrame>& frames) {
    std::vector<std::string> symbols;
    for (const StackFrame& f : frames)
        symbols.push_back(f.symbol);
    return symbols;
}

TEST(FramesToShow, TheTestsOwnFramesOrAll) {
    struct Case {
        const char* what;
        std::vector<StackFrame> frames;
        std::vector<StackFrame> shown;
    };
    // Innermost frame first, as in a real capture. The short form skips the three leading runner
    // frames, keeps USER_HELPER and USER_TEST, and ends at BODY_LAMBDA, the next runner frame.
    // START_THREAD and CLONE go with the part cut off.
    const std::vector<StackFrame> test_thread = {
        CAPTURE,     FAIL,          CHECK_HELPER,  USER_HELPER,  USER_TEST,
        BODY_LAMBDA, CALL_CATCHING, RUN_TEST_BODY, START_THREAD, CLONE};
    // This symbol mentions t::test only inside a template argument; the function itself belongs to
    // std. It is kept because it stands between two frames of the test, not because of its name.
    const StackFrame std_function =
        frame("_ZNSt17_Function_handlerIFvvEZN1t4testEvEUlvE_E9_M_invokeERKSt9_Any_data",
              "/usr/include/c++/12/bits/std_function.h", 290);
    const StackFrame user_lambda = frame("_ZZN1t4testEvENKUlvE_clEv", "crates/x.cpp", 7);
    const StackFrame main_frame = frame("main", "crates/service/tests/main.cpp", 3);
    const StackFrame libc_start = frame("__libc_start_call_main");
    // A frame of which only the address is known. It cannot be told to be the runner's, so it
    // neither ends the test's run of frames nor gets dropped from it.
    const StackFrame unknown = {0x2000, "", "", 0};
    // Two rules meet here: the short form shows the first stretch of frames after the leading
    // runner frames, and it falls back to the whole stack when that stretch would be empty, as
    // with CAPTURE, FAIL, RUN_TEST_BODY.
    const std::vector<Case> cases = {
        {"a check in a helper of the test", test_thread, {USER_HELPER, USER_TEST}},
        {"fail() called by the test itself",
         {CAPTURE, FAIL, USER_TEST, BODY_LAMBDA, RUN_TEST_BODY, START_THREAD},
         {USER_TEST}},
        {"library code between the test's frames stays",
         {CAPTURE, FAIL, user_lambda, std_function, USER_TEST, CALL_CATCHING},
         {user_lambda, std_function, USER_TEST}},
        {"a failure of the runner's main thread shows what lies below the runner",
         {CAPTURE, FAIL, RUN_TEST_BODY, main_frame, libc_start},
         {main_frame, libc_start}},
        {"no names known: every frame", {unknown, unknown, unknown}, {unknown, unknown, unknown}},
        {"only the runner's frames: every frame",
         {CAPTURE, FAIL, RUN_TEST_BODY},
         {CAPTURE, FAIL, RUN_TEST_BODY}},
        {"an unnamed frame inside the test's frames stays",
         {CAPTURE, FAIL, USER_HELPER, unknown, USER_TEST, BODY_LAMBDA},
         {USER_HELPER, unknown, USER_TEST}},
    };
    for (const Case& c : cases) {
        // Both modes run on the same stack: the full form must hand back its input unchanged,
        // whatever the short form cuts.
        EXPECT_EQ(frames_to_show(c.frames, BacktraceMode::short_frames), c.shown) << c.what;
        EXPECT_EQ(frames_to_show(c.frames, BacktraceMode::full), c.frames) << c.what;
    }
}

TEST(IsRunnerFrame, ByNamespaceOrBySourceFile) {
    struct Case {
        StackFrame frame;
        bool runner;
    };
    // Either sign is enough to make a frame the runner's: the namespace that encloses the
    // function, or a source file in the runner's src or include directory. The false rows hold
    // near misses of both signs.
    const std::vector<Case> cases = {
        {CAPTURE, true},
        {FAIL, true},
        {CHECK_HELPER, true},
        {RUN_TEST_BODY, true},
        // A const member function, and a lambda inside a runner function.
        {frame("_ZNK11test_runner10TestResult6passedEv"), true},
        {frame("_ZZN11test_runner13run_test_bodyERKNS_14TestDescriptorERKNS_"
               "16TestBodySettingsEENKUlvE_clEv"),
         true},
        // Plain names of the runner's internal functions: by their file.
        {BODY_LAMBDA, true},
        {frame("run_job", "test_runner/src/run/test_thread.cpp", 37), true},
        {frame("assert_eq<unsigned long, int>", "./test_runner/include/test_runner/assertions.hpp",
               49),
         true},
        {USER_HELPER, false},
        {USER_TEST, false},
        // A user lambda; a user template over a runner type; a namespace whose
        // name only starts with the runner's.
        {frame("_ZZN1t4testEvENKUlvE_clEv"), false},
        {frame("_ZN1t3runIN11test_runner10TestResultEEEvv"), false},
        {frame("_ZN12test_runners3runEv"), false},
        {frame("_ZNSt6thread11_State_implINS_8_InvokerISt5tupleIJPFvvEEEEEE6_M_runEv"), false},
        // The runner's own tests and files that merely share a prefix are not
        // the runner.
        {frame("fixture", "test_runner/tests/e2e/fixture_program.cpp", 5), false},
        {frame("helper", "test_runner/srcs/x.cpp", 5), false},
        {frame("helper", "other/test_runner/src/x.cpp", 5), false},
        {START_THREAD, false},
        {frame("main"), false},
        {frame(""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_runner_frame(c.frame), c.runner) << c.frame.symbol << " " << c.frame.file;
}

TEST(BacktraceText, NumberedFramesWithTheirPlaces) {
    std::vector<StackFrame> frames = {
        USER_HELPER,
        frame("_ZN1t4testEv", "./crates/service/tests/x.cpp", 42),
        frame("_ZN1t9no_sourceEv"),
        frame("_ZN1t7no_lineEv", "crates/x.cpp", 0),
        frame("plain_c_function", "src/c.c", 9),
        frame("_Z9not_mangled_after_all"),
        {0x55d0c3a1b2c4, "", "", 0},
    };
    EXPECT_EQ(backtrace_text(frames),
              "stack backtrace:\n"
              "   0: t::check_counts()\n"
              "             at crates/service/tests/x.cpp:20\n"
              "   1: t::test()\n"
              "             at crates/service/tests/x.cpp:42\n"
              "   2: t::no_source()\n"
              "   3: t::no_line()\n"
              "             at crates/x.cpp\n"
              "   4: plain_c_function\n"
              "             at src/c.c:9\n"
              "   5: _Z9not_mangled_after_all\n"
              "   6: 0x55d0c3a1b2c4\n");

    // Numbers stay right-aligned past 9.
    frames.assign(11, frame("f"));
    // Eleven frames are numbered 0 to 10, so the last two show the change from one digit to two
    // within a field four wide. They have no file, which puts 9 and 10 on neighbouring lines.
    const std::string text = backtrace_text(frames);
    EXPECT_NE(text.find("\n   9: f\n  10: f\n"), std::string::npos) << text;
    EXPECT_EQ(backtrace_text({}), "stack backtrace:\n");
}

// Answers from a fixed table; an address missing from it is one that nothing
// is known of (a symbolizer that failed gives nothing for any address).
class TableSymbolizer final : public StackSymbolizer {
public:
    explicit TableSymbolizer(std::map<std::uintptr_t, std::vector<StackFrame>> table)
        : table_(std::move(table)) {}
    // One address can stand for several frames, the innermost inlined function first. An unknown
    // address gives an empty list, and it is left to symbolize_stack to keep that address as a
    // frame without a name.
    std::vector<StackFrame> frames_at(std::uintptr_t address) override {
        ++lookups;
        const auto it = table_.find(address);
        return it == table_.end() ? std::vector<StackFrame>{} : it->second;
    }
    int lookups = 0;

private:
    std::map<std::uintptr_t, std::vector<StackFrame>> table_;
};

// Takes the frame by value, so the shared constants keep their own address.
StackFrame at(std::uintptr_t address, StackFrame f) {
    f.address = address;
    return f;
}

TEST(BacktraceOf, SymbolisesEveryAddressWithItsInlinedFunctions) {
    // 0x40 is left out of the table below on purpose, to show that an address without an answer is
    // not lost.
    const std::uintptr_t addresses[] = {0x10, 0x20, 0x30, 0x40};
    const CapturedStack stack(addresses);
    // 0x20 holds a check inlined into the test's helper, inlined into the test.
    TableSymbolizer symbolizer({
        {0x10, {at(0x10, FAIL)}},
        {0x20, {at(0x20, CHECK_HELPER), at(0x20, USER_HELPER), at(0x20, USER_TEST)}},
        {0x30, {at(0x30, BODY_LAMBDA), at(0x30, RUN_TEST_BODY)}},
    });
    // The four addresses give 1 + 3 + 2 + 1 = 7 frames, in stack order, with the inlined ones
    // sharing their address.
    EXPECT_EQ(symbolize_stack(stack, symbolizer), (std::vector<StackFrame>{at(0x10, FAIL),
                                                                           at(0x20, CHECK_HELPER),
                                                                           at(0x20, USER_HELPER),
                                                                           at(0x20, USER_TEST),
                                                                           at(0x30, BODY_LAMBDA),
                                                                           at(0x30, RUN_TEST_BODY),
                                                                           {0x40, "", "", 0}}));
    // FAIL and CHECK_HELPER are skipped as leading runner frames and BODY_LAMBDA ends the test's
    // part, so the nameless 0x40 below it is not shown either.
    EXPECT_EQ(backtrace_of(stack, BacktraceMode::short_frames, symbolizer),
              "stack backtrace:\n"
              "   0: t::check_counts()\n"
              "             at crates/service/tests/x.cpp:20\n"
              "   1: t::test()\n"
              "             at crates/service/tests/x.cpp:42\n");
    EXPECT_EQ(
        symbols_of(frames_to_show(symbolize_stack(stack, symbolizer), BacktraceMode::full)).size(),
        7U);
}

TEST(BacktraceOf, AddressesAloneWhenSymbolisationFails) {
    const std::uintptr_t addresses[] = {0x401000, 0x401abc, 0x7f0000001234};
    const CapturedStack stack(addresses);
    // An empty table acts as a symbolizer that knows nothing.
    TableSymbolizer failing({});
    const std::string expected =
        "stack backtrace:\n"
        "   0: 0x401000\n"
        "   1: 0x401abc\n"
        "   2: 0x7f0000001234\n";
    // With no names, no frame counts as the runner's, so the short form has nothing to cut and
    // reads the same as the full one.
    EXPECT_EQ(backtrace_of(stack, BacktraceMode::short_frames, failing), expected);
    EXPECT_EQ(backtrace_of(stack, BacktraceMode::full, failing), expected);
}

}  // namespace
}  // namespace test_runner
