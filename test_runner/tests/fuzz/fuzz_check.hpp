// The fuzz targets' invariant check: unlike assert it stays in optimised
// builds, and it prints the values involved before it aborts, so that
// libFuzzer saves the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// The bytes with everything outside printable ASCII as \xNN, in quotes.
inline std::string visible(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xf];
        }
    }
    return out + "\"";
}

[[noreturn]] inline void check_failed(const char* condition, const std::string& detail,
                                      const char* file, int line) {
    // Nothing is left to do when stderr is gone; the abort still reports.
    static_cast<void>(std::fprintf(stderr, "\n%s:%d: invariant failed: %s\n%s\n", file, line,
                                   condition, detail.c_str()));
    std::abort();
}

}  // namespace fuzz

// Aborts with the condition's text and `detail` (a std::string expression,
// evaluated only on failure) when the condition is false.
#define FUZZ_CHECK(condition, detail)                                       \
    do {                                                                    \
        if (!(condition))                                                   \
            ::fuzz::check_failed(#condition, (detail), __FILE__, __LINE__); \
    } while (false)
