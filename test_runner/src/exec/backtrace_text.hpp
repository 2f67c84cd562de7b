// The backtrace that follows the failure text of a failure raised through
// fail() while backtraces are on:
//
//   stack backtrace:
//      0: t::github_ingest_mapping_skips_invalid_rows_and_emits_warnings()
//                at crates/service/tests/github_ingest_tests.cpp:42
//
// One numbered line per function, innermost first (a function inlined into
// another has a line of its own, before it), then the place of the call where
// the debug information has it. A frame that nothing is known of shows its
// address.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/backtrace_mode.hpp"
#include "core/captured_stack.hpp"
#include "exec/stack_symbolizer.hpp"

namespace test_runner {

// The functions at every address of the stack, innermost first. An address
// that the symbolizer knows nothing of becomes a frame with the address alone.
std::vector<StackFrame> symbolize_stack(const CapturedStack& stack, StackSymbolizer& symbolizer);

// True for a frame of the runner's own code: its linkage name lies inside
// namespace test_runner (a lambda of such a function included), or its source
// file inside the runner's src/ or include/test_runner/ (the debug information
// names lambdas and functions of anonymous namespaces without their namespace).
bool is_runner_frame(const StackFrame& frame);

// The frames that a backtrace shows: with full, all of them. Otherwise the
// test's own: the runner's frames on top (the capture, fail(), the helpers of
// the checks) are left out, and so is everything from the next frame of the
// runner on (the call of the test and the thread's start below it). The
// namespace is the runner's: a test written inside namespace test_runner
// counts as the runner's own code, and only full shows its frames. When
// nothing is left (no names are known, or a failure of the runner had nothing
// else on its stack), every frame is shown.
std::vector<StackFrame> frames_to_show(std::vector<StackFrame> frames, BacktraceMode mode);

// The demangled name of a C++ linkage name ("_Z..."); any other name, or one
// that does not demangle, comes back as it is.
std::string demangled(std::string_view symbol);

// "stack backtrace:" and the frames, numbered from 0; see the top of the file.
std::string backtrace_text(std::span<const StackFrame> frames);

// All of it for a failure's stack.
std::string backtrace_of(const CapturedStack& stack, BacktraceMode mode,
                         StackSymbolizer& symbolizer);

}  // namespace test_runner
