// Decoding captured output for display.
#pragma once

#include <string>
#include <string_view>

namespace test_runner {

// The bytes as UTF-8, with U+FFFD in place of each invalid sequence (a maximal
// prefix of a valid sequence counts as one, as the Unicode standard recommends).
// Valid input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

// True when the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace test_runner
