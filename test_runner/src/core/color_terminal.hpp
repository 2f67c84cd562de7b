// An output whose foreground colour can change: a terminal described by a
// terminfo entry, or a console with text attributes.
#pragma once

#include "core/io.hpp"

namespace test_runner {

// Colour numbers in the common eight-colour order; 8 to 15 are the bright forms.
enum Color : unsigned {
    color_black = 0,
    color_red = 1,
    color_green = 2,
    color_yellow = 3,
    color_blue = 4,
    color_magenta = 5,
    color_cyan = 6,
    color_white = 7,
};

class ColorTerminal : public OutputSink {
public:
    virtual IoStatus set_foreground(unsigned color) = 0;
    virtual IoStatus reset_colors() = 0;
};

}  // namespace test_runner
