// The terminfo directory search.
#include "color/terminfo_search.hpp"

#include <array>
#include <string>
#include <system_error>

namespace test_runner {
namespace {

// Turns a terminal name into the path of its compiled entry. find_terminfo_file first rejects
// names unfit to be file names, then walks the list that terminfo_directories builds from the
// environment and probes two subdirectories in each directory. No state is kept between calls.
constexpr std::string_view DEFAULT_DIRECTORY = "/usr/share/terminfo";
constexpr std::array<std::string_view, 4> SYSTEM_DIRECTORIES{
    "/etc/terminfo", "/lib/terminfo", DEFAULT_DIRECTORY, "/boot/system/data/terminfo"};

bool directory_exists(const std::filesystem::path& path) {
    // The error_code overload reports a failed lookup as false instead of throwing, so an
    // unreadable directory is passed over and the search goes on.
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

bool file_exists(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}

// Two lowercase digits; every character that starts a real terminal name
// has a code of two hexadecimal digits anyway.
std::string hex_byte(unsigned char byte) {
    constexpr std::string_view DIGITS = "0123456789abcdef";
    // For 'x', code 120, 120 / 16 is 7 and 120 % 16 is 8, giving "78".
    return {DIGITS[byte / 16], DIGITS[byte % 16]};
}

}  // namespace

std::vector<std::filesystem::path> terminfo_directories(const Environment& env) {
    std::vector<std::filesystem::path> dirs;
    if (auto terminfo = env.get("TERMINFO"))
        dirs.emplace_back(*terminfo);
    if (auto list = env.get("TERMINFO_DIRS")) {
        std::string_view rest = *list;
        while (true) {
            std::size_t colon = rest.find(':');
            std::string_view part = rest.substr(0, colon);
            // "/a::/b" gives /a, the default directory and /b; a set but empty variable gives the
            // default alone.
            dirs.emplace_back(part.empty() ? DEFAULT_DIRECTORY : part);
            if (colon == std::string_view::npos)
                break;
            // After a trailing colon the rest is empty, and one more round adds the default
            // directory.
            rest.remove_prefix(colon + 1);
        }
    } else {
        if (auto home = env.get("HOME"); home && !home->empty())
            dirs.push_back(std::filesystem::path(*home) / ".terminfo");
        for (std::string_view dir : SYSTEM_DIRECTORIES)
            dirs.emplace_back(dir);
    }
    return dirs;
}

bool is_safe_terminal_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
#ifdef _WIN32
    // The explicit length keeps the NUL in the set; a plain literal would end before it.
    constexpr std::string_view FORBIDDEN{"/\\:\0", 4};
#else
    constexpr std::string_view FORBIDDEN{"/\0", 2};
#endif
    return name.find_first_of(FORBIDDEN) == std::string_view::npos;
}

std::optional<std::filesystem::path> find_terminfo_file(std::string_view name,
                                                        const Environment& env) {
    if (!is_safe_terminal_name(name))
        return std::nullopt;
    // front() relies on the check above having refused empty names. Unsigned, because a negative
    // char would index outside the digits in hex_byte.
    auto first = static_cast<unsigned char>(name.front());
    std::string letter_dir(1, name.front());
    std::string hex_dir = hex_byte(first);
    for (const auto& dir : terminfo_directories(env)) {
        if (!directory_exists(dir))
            continue;
        for (const auto& sub : {letter_dir, hex_dir}) {
            auto candidate = dir / sub / std::filesystem::path(std::string(name));
            if (file_exists(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace test_runner
