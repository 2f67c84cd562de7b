// The console behind standard output on Windows.
#pragma once

#ifdef _WIN32

#include "color/console.hpp"

namespace test_runner {

// Asks for the standard output handle at every call, so a handle replaced
// after start-up is still the one that is coloured.
class WindowsConsole final : public Console {
public:
    std::optional<std::uint16_t> read_attributes() override;
    bool set_attributes(std::uint16_t attributes) override;
};

// The process's one console object.
Console& standard_output_console();

}  // namespace test_runner

#endif
