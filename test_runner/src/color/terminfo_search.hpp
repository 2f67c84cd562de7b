// Finding the compiled terminfo file of a terminal name.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/environment.hpp"

namespace test_runner {

// The directories searched, in order: TERMINFO when set; then the parts of
// TERMINFO_DIRS (an empty part standing for /usr/share/terminfo), or, when
// that is not set, ~/.terminfo (when HOME is set and not empty),
// /etc/terminfo, /lib/terminfo, /usr/share/terminfo and
// /boot/system/data/terminfo. Directories need not exist.
std::vector<std::filesystem::path> terminfo_directories(const Environment& env);

// Whether a terminal name may be used as a file name inside a directory of
// the database: not empty, not "." or "..", and free of path separators and
// NUL, so that a TERM value cannot lead the reader to any other file.
bool is_safe_terminal_name(std::string_view name);

// The entry file for the terminal name: in each existing directory, first
// <dir>/<c>/<name>, then <dir>/<hex of c>/<name>, where c is the name's first
// byte; the first existing file wins. Nothing when the name is not safe or no
// file exists.
std::optional<std::filesystem::path> find_terminfo_file(std::string_view name,
                                                        const Environment& env);

}  // namespace test_runner
