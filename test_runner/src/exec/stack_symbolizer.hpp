// Looking up what the code addresses of a captured stack stand for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_runner {

// One function at a code address: the address's own function, or one inlined
// into it.
struct StackFrame {
    std::uintptr_t address = 0;
    // The function's linkage name as the program records it (mangled for C++),
    // or its plain name; empty when unknown.
    std::string symbol;
    // The source file as the debug information records it; empty when unknown.
    std::string file;
    unsigned line = 0;

    bool operator==(const StackFrame&) const = default;
};

class StackSymbolizer {
public:
    StackSymbolizer() = default;
    StackSymbolizer(const StackSymbolizer&) = delete;
    StackSymbolizer& operator=(const StackSymbolizer&) = delete;
    virtual ~StackSymbolizer() = default;

    // The functions at the address, innermost first: those inlined there come
    // before the one that holds them. Empty when nothing is known of it. Called
    // from any thread.
    virtual std::vector<StackFrame> frames_at(std::uintptr_t address) = 0;
};

// The symbolizer of the running program, which reads its debug information
// and symbol table the first time it is asked (and keeps them for the life of
// the process).
StackSymbolizer& program_symbolizer();

}  // namespace test_runner
