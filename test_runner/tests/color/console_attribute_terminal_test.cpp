// Colours as console text attributes, against a recording console.
#include "color/console_attribute_terminal.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/sinks.hpp"
#include "fake_console.hpp"

namespace test_runner {
namespace {

using testing::FakeConsole;

// Checks the conversion between colour numbers and attribute bits, then runs
// ConsoleAttributeTerminal on a FakeConsole and a sink. The fake supplies the starting attributes
// and records the full value of every set, while the sink shows the writes and flushes around
// them. The two numberings swap red and blue: red is colour 1 but bit 0x4, blue is colour 4 but
// bit 0x1.
TEST(ConsoleAttributeBits, ConvertBothWays) {
    // colour: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white
    const std::uint16_t bits[] = {0x0, 0x4, 0x2, 0x6, 0x1, 0x5, 0x3, 0x7,
                                  0x8, 0xC, 0xA, 0xE, 0x9, 0xD, 0xB, 0xF};
    for (unsigned color = 0; color < 16; ++color) {
        EXPECT_EQ(color_to_attribute_bits(color), bits[color]) << "colour " << color;
        EXPECT_EQ(attribute_bits_to_color(bits[color]), color) << "colour " << color;
    }
}

TEST(ConsoleAttributeTerminal, GreenWordThenReset) {
    // Grey on blue with an unrelated high bit, as a console may report.
    FakeConsole console(std::uint16_t{0x8000 | 0x10 | 0x07});
    MemorySink out;
    ConsoleAttributeTerminal terminal(out, console);
    EXPECT_EQ(terminal.default_foreground(), 7U);
    EXPECT_EQ(terminal.default_background(), 4U);

    ASSERT_TRUE(terminal.set_foreground(color_green));
    ASSERT_TRUE(terminal.write("ok"));
    ASSERT_TRUE(terminal.reset_colors());
    // The foreground replaces the low four bits and the background stays, so green gives 0x10 |
    // 0x2. The reset gives 0x10 | 0x7; the unrelated 0x8000 is not sent back.
    EXPECT_EQ(console.sets, (std::vector<std::uint16_t>{0x12, 0x17}));
    // Two changes but one read: the defaults are kept, not asked for again.
    EXPECT_EQ(console.reads, 1);
    // Every attribute change comes after a flush of the text before it.
    EXPECT_EQ(out.events(), (std::vector<std::string>{"<flush>", "ok", "<flush>"}));
}

TEST(ConsoleAttributeTerminal, UnreadableConsoleResetsToWhiteOnBlack) {
    FakeConsole console(std::nullopt);
    MemorySink out;
    ConsoleAttributeTerminal terminal(out, console);
    ASSERT_TRUE(terminal.set_foreground(color_red));
    ASSERT_TRUE(terminal.reset_colors());
    // With nothing to read, white on black is assumed, so red carries no background bits.
    EXPECT_EQ(console.sets, (std::vector<std::uint16_t>{0x04, 0x07}));
}

TEST(ConsoleAttributeTerminal, BrightColoursSetIntensity) {
    FakeConsole console(std::uint16_t{0x80 | 0x60 | 0x0E});  // bright yellow on bright brown
    MemorySink out;
    ConsoleAttributeTerminal terminal(out, console);
    EXPECT_EQ(terminal.default_foreground(), 11U);
    EXPECT_EQ(terminal.default_background(), 11U);
    for (unsigned color : {9U, 10U, 15U, 8U})
        ASSERT_TRUE(terminal.set_foreground(color));
    ASSERT_TRUE(terminal.reset_colors());
    // The background 0xE0 is kept throughout. Colour 9 is intensity plus red, 0x8 | 0x4, hence
    // 0xEC; colour 8 is intensity alone, hence 0xE8.
    EXPECT_EQ(console.sets, (std::vector<std::uint16_t>{0xEC, 0xEA, 0xEF, 0xE8, 0xEE}));
}

TEST(ConsoleAttributeTerminal, RefusedAttributesAreIgnored) {
    // The second argument makes every set report failure. The sets are still attempted and
    // recorded, and the colour calls still succeed.
    FakeConsole console(std::nullopt, false);
    MemorySink out;
    ConsoleAttributeTerminal terminal(out, console);
    EXPECT_TRUE(terminal.set_foreground(color_yellow));
    EXPECT_TRUE(terminal.reset_colors());
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(console.sets, (std::vector<std::uint16_t>{0x06, 0x07}));
}

// Writes succeed here, so an error can come only from the flush that precedes an attribute change.
class FailingFlushSink final : public OutputSink {
public:
    IoStatus write(std::string_view) override { return {}; }
    IoStatus flush() override { return IoError{EPIPE}; }
};

TEST(ConsoleAttributeTerminal, AFailedFlushIsReturnedAndNothingIsSet) {
    FakeConsole console(std::uint16_t{0x07});
    FailingFlushSink out;
    ConsoleAttributeTerminal terminal(out, console);
    auto status = terminal.set_foreground(color_green);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), IoError{EPIPE});
    // The flush error ends the call before the console is touched; otherwise text still waiting in
    // the sink could appear in the new colour.
    EXPECT_TRUE(console.sets.empty());
}

TEST(ConsoleAttributeTerminal, WritesPassThrough) {
    FakeConsole console(std::uint16_t{0x07});
    MemorySink out;
    ConsoleAttributeTerminal terminal(out, console);
    // The escape sequence must reach the sink byte for byte and must not be turned into an
    // attribute change.
    ASSERT_TRUE(terminal.write("a\x1b[31m\n"));
    ASSERT_TRUE(terminal.flush());
    EXPECT_EQ(out.events(), (std::vector<std::string>{"a\x1b[31m\n", "<flush>"}));
    EXPECT_TRUE(console.sets.empty());
}

}  // namespace
}  // namespace test_runner
