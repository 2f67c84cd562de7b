// Text attributes through the Windows console functions.
#ifdef _WIN32

#include "color/windows_console.hpp"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace test_runner {

// Reads and sets the text attributes of the console behind standard output. Both methods fetch the
// handle anew and report failure through their result, as when output is redirected to a file and
// has no screen buffer.
std::optional<std::uint16_t> WindowsConsole::read_attributes() {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return std::nullopt;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(handle, &info) == 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(info.wAttributes);
}

bool WindowsConsole::set_attributes(std::uint16_t attributes) {
    HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return false;
    return SetConsoleTextAttribute(handle, static_cast<WORD>(attributes)) != 0;
}

Console& standard_output_console() {
    // Built on the first call and kept until the process exits, so the returned reference stays
    // valid.
    static WindowsConsole console;
    return console;
}

}  // namespace test_runner

#endif
