// The choice of colour terminal and of colour itself.
#include "color/color_terminal_factory.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "color/capability_terminal.hpp"
#include "core/sinks.hpp"
#include "temp_dir.hpp"
#include "terminfo_builder.hpp"

namespace test_runner {
namespace {

using testing::TempDir;
using testing::TerminfoImage;
using Events = std::vector<std::string>;

// An entry whose colours are easy to tell from the built-in one's.
std::vector<unsigned char> marked_entry() {
    // A compiled terminfo entry has no capability names; a capability is known by its position
    // alone. That is why the indexes must be exact and the lists long enough to reach them: 14
    // numbers for index 13, 361 strings for index 360.
    TerminfoImage image;
    image.names = "marked";
    // In a compiled entry -1 marks a number as absent, so only "colors" is present once index 13
    // is set.
    image.numbers.assign(14, -1);
    image.numbers[13] = 8;  // colors
    image.strings.resize(361);
    image.strings[39] = "<reset>";      // sgr0
    image.strings[359] = "<fg %p1%d>";  // setaf
    image.strings[360] = "<bg %p1%d>";  // setab
    return testing::build_terminfo(image);
}

// Takes the ColorTerminal interface because the factory decides which implementation stands behind
// it.
Events green_ok(ColorTerminal& terminal, const MemorySink& out) {
    EXPECT_TRUE(terminal.set_foreground(color_green));
    EXPECT_TRUE(terminal.write("ok"));
    EXPECT_TRUE(terminal.reset_colors());
    return out.events();
}

// The terminal that the environment describes: its entry, the built-in one of
// mintty when it has none (or none that reads), else nothing.
TEST(OpenColorTerminal, ChoosesByTheEnvironment) {
    TempDir dir;
    // Entries are looked up in a subdirectory named by their first letter, so "marked" must lie
    // under m and "broken" under b.
    dir.write("m/marked", marked_entry());
    const unsigned char junk[] = {'n', 'o', 't', ' ', 'a', ' ', 't',
                                  'e', 'r', 'm', 'i', 'n', 'f', 'o'};
    dir.write("b/broken", junk);
    const std::string dirs = dir.path().string();
    const Events built_in = {"\x1b[32m", "ok", "\x1b[0m"};
    struct Case {
        std::string what;
        std::map<std::string, std::string, std::less<>> env;
        std::optional<Events> green_ok;  // none: no terminal
    };
    // The first row also sets MSYSCON, which shows that an entry that reads wins over the built-in
    // one. Without TERM not even mintty gets a terminal. In the last row, the name taken as a path
    // would lead through m/./../m/marked to the marked entry, so getting no terminal proves that
    // the name itself was refused.
    const std::vector<Case> cases = {
        {"the entry named by TERM",
         {{"TERM", "marked"}, {"TERMINFO_DIRS", dirs}, {"MSYSCON", "mintty.exe"}},
         Events{"<fg 2>", "ok", "<reset>"}},
        {"mintty without an entry: the built-in one",
         {{"TERM", "nosuch"}, {"TERMINFO_DIRS", dirs}, {"MSYSCON", "mintty.exe"}},
         built_in},
        {"an unreadable entry counts as missing",
         {{"TERM", "broken"}, {"TERMINFO_DIRS", dirs}, {"MSYSCON", "mintty.exe"}},
         built_in},
#ifndef _WIN32
        // Otherwise nothing, off Windows.
        {"no TERM", {{"TERMINFO_DIRS", dirs}, {"MSYSCON", "mintty.exe"}}, std::nullopt},
        {"no entry", {{"TERM", "nosuch"}, {"TERMINFO_DIRS", dirs}}, std::nullopt},
        {"other console",
         {{"TERM", "nosuch"}, {"TERMINFO_DIRS", dirs}, {"MSYSCON", "sh.exe"}},
         std::nullopt},
        {"unsafe name", {{"TERM", "../m/marked"}, {"TERMINFO_DIRS", dirs + "/m"}}, std::nullopt},
#endif
    };
    for (const auto& c : cases) {
        MemorySink out;
        MapEnvironment env(c.env);
        // The sink is declared before the terminal that writes to it, so it is destroyed after it.
        auto terminal = open_color_terminal(env, out);
        if (!c.green_ok) {
            EXPECT_EQ(terminal, nullptr) << c.what;
            // Goes to the next row, as there is no terminal to dereference.
            continue;
        }
        ASSERT_NE(terminal, nullptr) << c.what;
        EXPECT_EQ(green_ok(*terminal, out), *c.green_ok) << c.what;
    }
}

TEST(ShouldUseColor, Table) {
    struct Case {
        ColorConfig config;
        bool capture_on;
        bool tty;
        bool no_color;
        bool expected;
    };
    // The always and never rows keep their answer whatever the other columns say, even with
    // NO_COLOR set. Automatic colour needs all three conditions: capture on, a tty and no
    // NO_COLOR. Among its rows each condition is also the only one that fails once.
    const Case cases[] = {
        {ColorConfig::always, false, false, false, true},
        {ColorConfig::always, true, true, false, true},
        {ColorConfig::always, true, true, true, true},
        {ColorConfig::always, false, false, true, true},
        {ColorConfig::never, true, true, false, false},
        {ColorConfig::never, false, false, false, false},
        {ColorConfig::never, true, true, true, false},
        {ColorConfig::auto_color, true, true, false, true},
        {ColorConfig::auto_color, true, false, false, false},
        {ColorConfig::auto_color, false, true, false, false},
        {ColorConfig::auto_color, false, false, false, false},
        {ColorConfig::auto_color, true, true, true, false},
        {ColorConfig::auto_color, true, false, true, false},
        {ColorConfig::auto_color, false, true, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(should_use_color(c.config, c.capture_on, c.tty, c.no_color), c.expected)
            << "config " << static_cast<int>(c.config) << ", capture " << c.capture_on << ", tty "
            << c.tty << ", NO_COLOR " << c.no_color;
    }
}

TEST(NoColorRequested, SetAndNotEmpty) {
    struct Case {
        std::optional<std::string> value;
        bool expected;
    };
    // Only emptiness matters, not meaning: "0" and "false" ask for no colour just as "1" does, and
    // so does a single blank. nullopt and "" are separate rows because unset and set but empty are
    // different states with the same answer.
    const Case cases[] = {
        {std::nullopt, false},
        {"", false},
        {"1", true},
        {"0", true},
        {"false", true},
        {" ", true},
        // A value that is not UTF-8 counts as unset, as for every setting.
        {"\xff", false},
    };
    for (const auto& c : cases) {
        MapEnvironment env;
        // The variable is set only for rows that have a value, so the nullopt row tests an
        // environment that really lacks it.
        if (c.value)
            env.set("NO_COLOR", *c.value);
        EXPECT_EQ(no_color_requested(env), c.expected)
            << (c.value ? "NO_COLOR=" + *c.value : "NO_COLOR unset");
    }
}

}  // namespace
}  // namespace test_runner
