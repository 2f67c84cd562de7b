// Purpose colour names to display colours.
#include "sync/purpose_palette.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using service::sync::github_ingest::DEFAULT_PURPOSE_COLOR;
using service::sync::github_ingest::purpose_color_hex;

// The name is a std::string and not a character pointer, so that a case can hold a NUL byte and
// still keep its full length.
struct PaletteCase {
    std::string name;
    std::string expected;
};

class PurposeColorHex : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PurposeColorHex, GivesTheTableColour) {
    const std::string_view hex = purpose_color_hex(GetParam().name);
    EXPECT_EQ(hex, GetParam().expected);
    // Seven characters are the # and six hex digits; a view that took in a terminating NUL would
    // be one longer.
    EXPECT_EQ(hex.size(), 7U);
}

INSTANTIATE_TEST_SUITE_P(
    KnownNames, PurposeColorHex,
    ::testing::Values(PaletteCase{"BLUE", "#4a7cff"}, PaletteCase{"GREEN", "#4caf50"},
                      PaletteCase{"YELLOW", "#f0c030"}, PaletteCase{"ORANGE", "#f0a030"},
                      PaletteCase{"RED", "#e05050"}, PaletteCase{"PINK", "#e060a0"},
                      PaletteCase{"PURPLE", "#9060e0"}, PaletteCase{"GRAY", "#8a92a8"}));

// The lookup matches whole names byte for byte: other case, added ASCII or no-break spaces,
// shorter or longer texts all give the default. The five-byte BLUE plus NUL would wrongly match if
// names were compared as C strings.
INSTANTIATE_TEST_SUITE_P(
    OtherTexts, PurposeColorHex,
    ::testing::Values(PaletteCase{"blue", "#ffffff"}, PaletteCase{"Blue", "#ffffff"},
                      PaletteCase{" BLUE", "#ffffff"}, PaletteCase{"BLUE ", "#ffffff"},
                      PaletteCase{"BLUE\xc2\xa0", "#ffffff"}, PaletteCase{"GREY", "#ffffff"},
                      PaletteCase{"", "#ffffff"}, PaletteCase{"#4a7cff", "#ffffff"},
                      PaletteCase{"BLU", "#ffffff"}, PaletteCase{"BLUEE", "#ffffff"},
                      PaletteCase{std::string("BLUE\0", 5), "#ffffff"},
                      PaletteCase{"\xff", "#ffffff"}));

// The default is white, and it is what the palette gives for a name it does not know.
static_assert(DEFAULT_PURPOSE_COLOR == "#ffffff");

// The assertion above fixes the constant's value, and this test ties the lookup's fallback to that
// constant.
TEST(PurposePalette, DefaultIsWhite) {
    EXPECT_EQ(purpose_color_hex("no such colour"), DEFAULT_PURPOSE_COLOR);
}

}  // namespace
