// Console text attributes as colours.
#include "color/console_attribute_terminal.hpp"

#include <array>

namespace test_runner {
namespace {

constexpr std::uint16_t INTENSITY = 0x8;

// Colour number (0-7) to attribute bits; the same table read backwards gives
// the colour of the bits.
constexpr std::array<std::uint16_t, 8> COLOR_BITS{0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::uint16_t color_to_attribute_bits(unsigned color) {
    std::uint16_t bits = COLOR_BITS[color % 8];
    return color > 7 ? static_cast<std::uint16_t>(bits | INTENSITY) : bits;
}

unsigned attribute_bits_to_color(std::uint16_t bits) {
    unsigned color = 0;
    for (unsigned i = 0; i < COLOR_BITS.size(); ++i) {
        if (COLOR_BITS[i] == (bits & 0x7U))
            color = i;
    }
    return (bits & INTENSITY) != 0 ? color + 8 : color;
}

ConsoleAttributeTerminal::ConsoleAttributeTerminal(OutputSink& out, Console& console)
    : out_(out), console_(console) {
    if (auto attributes = console_.read_attributes()) {
        default_foreground_ =
            attribute_bits_to_color(static_cast<std::uint16_t>(*attributes & 0xFU));
        default_background_ =
            attribute_bits_to_color(static_cast<std::uint16_t>((*attributes >> 4) & 0xFU));
    }
    foreground_ = default_foreground_;
    background_ = default_background_;
}

IoStatus ConsoleAttributeTerminal::write(std::string_view bytes) {
    return out_.write(bytes);
}

IoStatus ConsoleAttributeTerminal::flush() {
    return out_.flush();
}

IoStatus ConsoleAttributeTerminal::set_foreground(unsigned color) {
    foreground_ = color;
    return apply();
}

IoStatus ConsoleAttributeTerminal::reset_colors() {
    foreground_ = default_foreground_;
    background_ = default_background_;
    return apply();
}

IoStatus ConsoleAttributeTerminal::apply() {
    // Text already written must show in the colour it was written in.
    TEST_RUNNER_TRY(out_.flush());
    auto attributes = static_cast<std::uint16_t>(color_to_attribute_bits(foreground_) |
                                                 (color_to_attribute_bits(background_) << 4));
    // Output that is not a console (a file, a pipe) has no attributes to set.
    (void)console_.set_attributes(attributes);
    return {};
}

}  // namespace test_runner
