// The backtrace of a failure.
#include "exec/backtrace_text.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace test_runner {

namespace {

// Debug information names a file relative to the directory it was compiled
// in, which this build records as "."; the file is named from the repository
// root without it.
std::string_view shown_path(std::string_view file) {
    while (file.starts_with("./"))
        file.remove_prefix(2);
    return file;
}

// The runner's directory as this build records source paths (relative to the
// repository root, or absolute without the prefix map), taken from this
// file's own path.
constexpr std::string_view THIS_FILE = __FILE__;
constexpr std::string_view PATH_IN_RUNNER = "src/exec/backtrace_text.cpp";
static_assert(THIS_FILE.ends_with(PATH_IN_RUNNER));
constexpr std::string_view RUNNER_DIR =
    THIS_FILE.substr(0, THIS_FILE.size() - PATH_IN_RUNNER.size());

bool is_runner_source(std::string_view file) {
    file = shown_path(file);
    const std::string_view runner_dir = shown_path(RUNNER_DIR);
    if (!file.starts_with(runner_dir))
        return false;
    file.remove_prefix(runner_dir.size());
    return file.starts_with("src/") || file.starts_with("include/test_runner/");
}

// Itanium mangling: a name inside a namespace is nested ("N", then the
// qualifiers of a member function, then the first component with its length);
// a local entity starts with "Z" and the function that holds it.
bool is_runner_symbol(std::string_view symbol) {
    if (!symbol.starts_with("_Z"))
        return false;
    symbol.remove_prefix(2);
    while (symbol.starts_with('Z'))
        symbol.remove_prefix(1);
    if (!symbol.starts_with('N'))
        return false;
    symbol.remove_prefix(1);
    while (!symbol.empty() &&
           (symbol.front() == 'r' || symbol.front() == 'V' || symbol.front() == 'K' ||
            symbol.front() == 'R' || symbol.front() == 'O'))
        symbol.remove_prefix(1);
    return symbol.starts_with("11test_runner");
}

std::string hex_address(std::uintptr_t address) {
    char text[2 + 2 * sizeof address + 1];
    (void)std::snprintf(text, sizeof text, "0x%zx", static_cast<std::size_t>(address));
    return text;
}

std::string frame_number(std::size_t index) {
    std::string number = std::to_string(index);
    if (number.size() < 4)
        number.insert(0, 4 - number.size(), ' ');
    return number;
}

}  // namespace

std::vector<StackFrame> symbolize_stack(const CapturedStack& stack, StackSymbolizer& symbolizer) {
    std::vector<StackFrame> frames;
    for (const std::uintptr_t address : stack.addresses()) {
        std::vector<StackFrame> here = symbolizer.frames_at(address);
        if (here.empty())
            here.push_back({address, "", "", 0});
        std::move(here.begin(), here.end(), std::back_inserter(frames));
    }
    return frames;
}

bool is_runner_frame(const StackFrame& frame) {
    return is_runner_symbol(frame.symbol) || is_runner_source(frame.file);
}

std::vector<StackFrame> frames_to_show(std::vector<StackFrame> frames, BacktraceMode mode) {
    if (mode == BacktraceMode::full)
        return frames;
    const auto first = std::find_if_not(frames.begin(), frames.end(), is_runner_frame);
    const auto last = std::find_if(first, frames.end(), is_runner_frame);
    if (first == last)
        return frames;
    return {std::make_move_iterator(first), std::make_move_iterator(last)};
}

std::string demangled(std::string_view symbol) {
    std::string name(symbol);
    // The demangler also reads type names: a C function named "f" is no float.
    if (!symbol.starts_with("_Z"))
        return name;
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && plain != nullptr ? std::string(plain.get()) : name;
}

std::string backtrace_text(std::span<const StackFrame> frames) {
    std::string text = "stack backtrace:\n";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const StackFrame& frame = frames[i];
        text += frame_number(i);
        text += ": ";
        text += frame.symbol.empty() ? hex_address(frame.address) : demangled(frame.symbol);
        text += '\n';
        if (!frame.file.empty()) {
            text += "             at ";
            text += shown_path(frame.file);
            if (frame.line != 0) {
                text += ':';
                text += std::to_string(frame.line);
            }
            text += '\n';
        }
    }
    return text;
}

std::string backtrace_of(const CapturedStack& stack, BacktraceMode mode,
                         StackSymbolizer& symbolizer) {
    const std::vector<StackFrame> shown = frames_to_show(symbolize_stack(stack, symbolizer), mode);
    return backtrace_text(shown);
}

}  // namespace test_runner
