// Reading terminfo entries in the compiled format.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>

#include "color/terminfo_entry.hpp"

namespace test_runner {

// The header's first value: 16-bit numbers, or 32-bit numbers.
inline constexpr unsigned TERMINFO_MAGIC = 0432;
inline constexpr unsigned TERMINFO_MAGIC_32BIT = 01036;

// Real entries stay far below this; a larger file is no terminfo entry.
inline constexpr std::size_t MAX_TERMINFO_FILE_BYTES = std::size_t{1} << 20;

// The entry held by the bytes of a compiled file, or nothing when the magic
// is unknown or a section does not fit in the bytes. A malformed extended
// section (user-defined capabilities) is dropped and the standard
// capabilities are kept.
std::optional<TerminfoEntry> parse_terminfo(std::span<const unsigned char> bytes);

// Reads and parses the file; nothing when it cannot be read, is larger than
// MAX_TERMINFO_FILE_BYTES or does not parse.
std::optional<TerminfoEntry> read_terminfo_file(const std::filesystem::path& path);

}  // namespace test_runner
