// The running program's symbolizer, over GCC's libbacktrace.
#include <backtrace.h>

#include <mutex>

#include "exec/stack_symbolizer.hpp"

namespace test_runner {

namespace {

// A failed look-up only means fewer facts: the frame is printed with what is
// known, down to its bare address.
void ignore_error(void* /*data*/, const char* /*message*/, int /*errnum*/) {}

int add_line_info(void* data, std::uintptr_t pc, const char* file, int line, const char* function) {
    if (file == nullptr && function == nullptr)
        return 0;
    auto& frames = *static_cast<std::vector<StackFrame>*>(data);
    frames.push_back({pc, function != nullptr ? function : "", file != nullptr ? file : "",
                      line > 0 ? static_cast<unsigned>(line) : 0U});
    return 0;
}

void add_symbol(void* data, std::uintptr_t /*pc*/, const char* name, std::uintptr_t /*value*/,
                std::uintptr_t /*size*/) {
    if (name != nullptr)
        *static_cast<std::string*>(data) = name;
}

class DebugInfoSymbolizer final : public StackSymbolizer {
public:
    std::vector<StackFrame> frames_at(std::uintptr_t address) override {
        // One look-up at a time. libbacktrace's threaded mode rests on atomic
        // operations inside the library, which a thread sanitizer does not see:
        // it reports the first reads of the debug information by two threads
        // as a race. Failures are few; they can wait for each other.
        const std::lock_guard<std::mutex> one_at_a_time(lookup_);
        std::vector<StackFrame> frames;
        backtrace_state* const debug_info = state();
        if (debug_info == nullptr)
            return frames;
        (void)backtrace_pcinfo(debug_info, address, add_line_info, ignore_error, &frames);
        // Code without debug information (a system library, a stripped program)
        // may still have its name in the symbol table; and the debug
        // information names a function of an anonymous namespace, or a lambda,
        // without its scope, where the symbol table has its linkage name. That
        // is the outermost function at the address, the one not inlined.
        if (frames.empty() || !frames.back().symbol.starts_with("_Z")) {
            std::string name;
            (void)backtrace_syminfo(debug_info, address, add_symbol, ignore_error, &name);
            if (frames.empty() && !name.empty())
                frames.push_back({address, std::move(name), "", 0});
            else if (!frames.empty() && (frames.back().symbol.empty() || name.starts_with("_Z")))
                frames.back().symbol = std::move(name);
        }
        return frames;
    }

private:
    std::mutex lookup_;

    // Made on first use, once for the process: libbacktrace cannot free it, and
    // in threaded mode one state serves every thread.
    static backtrace_state* state() {
        static backtrace_state* const shared =
            backtrace_create_state(nullptr, /*threaded=*/1, ignore_error, nullptr);
        return shared;
    }
};

}  // namespace

StackSymbolizer& program_symbolizer() {
    static DebugInfoSymbolizer symbolizer;
    return symbolizer;
}

}  // namespace test_runner
