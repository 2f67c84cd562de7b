// Decoding captured output for display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace test_runner {

// The bytes as UTF-8, with U+FFFD in place of each invalid sequence (a maximal
// prefix of a valid sequence counts as one, as the Unicode standard recommends).
// Valid input comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

// True when the bytes are valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at byte i (i <
// bytes.size()), or 0 when none does.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i);

// The length of the character that starts at byte i (i < bytes.size()): that
// of its sequence when it is valid, else that of the maximal prefix of a valid
// sequence, which decode_utf8_lossy turns into one U+FFFD (at least 1).
std::size_t utf8_character_length(std::string_view bytes, std::size_t i);

}  // namespace test_runner
