// The text attributes of the console behind standard output.
#pragma once

#include <cstdint>
#include <optional>

namespace test_runner {

// Attribute words as the Windows console has them: foreground colour in bits
// 0-3 (blue 0x1, green 0x2, red 0x4, intensity 0x8), background in bits 4-7.
class Console {
public:
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    virtual ~Console() = default;

    // The current attributes; nothing when there is no console to ask.
    virtual std::optional<std::uint16_t> read_attributes() = 0;
    // Whether the console took the attributes.
    virtual bool set_attributes(std::uint16_t attributes) = 0;
};

}  // namespace test_runner
