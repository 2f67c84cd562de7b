// Colour on a console that has text attributes instead of escape sequences.
#pragma once

#include <cstdint>

#include "color/console.hpp"
#include "core/color_terminal.hpp"

namespace test_runner {

// The attribute bits of a foreground colour number; the background uses the
// same bits shifted left by 4. Numbers above 7 set the intensity bit 0x8.
std::uint16_t color_to_attribute_bits(unsigned color);
// The colour number of foreground attribute bits (only bits 0-3 count).
unsigned attribute_bits_to_color(std::uint16_t bits);

class ConsoleAttributeTerminal final : public ColorTerminal {
public:
    // Reads the console's attributes once: they give the default foreground
    // and background, white on black when they cannot be read. The sink and
    // the console must outlive the terminal.
    ConsoleAttributeTerminal(OutputSink& out, Console& console);

    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override;
    // Flush, then set the colour together with the current background.
    IoStatus set_foreground(unsigned color) override;
    // Flush, then set the default foreground and background.
    IoStatus reset_colors() override;

    unsigned default_foreground() const { return default_foreground_; }
    unsigned default_background() const { return default_background_; }

private:
    IoStatus apply();

    OutputSink& out_;
    Console& console_;
    unsigned default_foreground_ = color_white;
    unsigned default_background_ = color_black;
    unsigned foreground_ = color_white;
    unsigned background_ = color_black;
};

}  // namespace test_runner
