// Colours from terminfo capabilities, written to a recording sink.
#include "color/capability_terminal.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "color/msys_console_entry.hpp"
#include "color/terminfo_reader.hpp"
#include "core/sinks.hpp"

namespace test_runner {
namespace {

using Events = std::vector<std::string>;

// Makes an entry in memory that holds only the capabilities passed in, so a test decides exactly
// what the terminal can find and needs no terminfo file.
TerminfoEntry entry_with(std::map<std::string, int, std::less<>> numbers,
                         std::map<std::string, std::string, std::less<>> strings) {
    TerminfoEntry entry;
    entry.names = {"made"};
    entry.numbers = std::move(numbers);
    entry.strings = std::move(strings);
    return entry;
}

// The sink must be the one the terminal writes to, as its whole record is returned, earlier events
// included. EXPECT is used because the ASSERT macros return without a value and so do not compile
// in a function that returns one.
Events green_ok(CapabilityTerminal& terminal, MemorySink& out) {
    EXPECT_TRUE(terminal.set_foreground(color_green));
    EXPECT_TRUE(terminal.write("ok"));
    EXPECT_TRUE(terminal.reset_colors());
    return out.events();
}

TEST(CapabilityTerminal, BuiltInMsysEntry) {
    MemorySink out;
    CapabilityTerminal terminal(out, msys_console_entry());
    EXPECT_EQ(terminal.color_count(), 8U);
    // Each call arrives at the sink as a write of its own. Green is colour 2, which setaf's
    // "3%p1%d" turns into 32.
    EXPECT_EQ(green_ok(terminal, out), (Events{"\x1b[32m", "ok", "\x1b[0m"}));
}

TEST(CapabilityTerminal, MsysEntryHoldsExactlyItsCapabilities) {
    TerminfoEntry entry = msys_console_entry();
    EXPECT_TRUE(entry.booleans.empty());
    // The maps are compared as a whole, so an added capability fails the test just as a missing
    // one does. decltype repeats the member's exact map type, comparator included.
    EXPECT_EQ(entry.numbers, (decltype(entry.numbers){{"colors", 8}}));
    EXPECT_EQ(entry.strings, (decltype(entry.strings){{"sgr0", "\x1b[0m"},
                                                      {"bold", "\x1b[1m"},
                                                      {"setaf", "\x1b[3%p1%dm"},
                                                      {"setab", "\x1b[4%p1%dm"}}));
}

TEST(CapabilityTerminal, ColoursAtOrAboveTheCountWriteNothing) {
    MemorySink out;
    CapabilityTerminal terminal(out, msys_console_entry());
    // With 8 colours the valid indexes are 0 to 7, so 8 is the first one outside. Such a colour is
    // skipped but still reported as success.
    for (unsigned color : {8U, 9U, 15U, 1000U})
        ASSERT_TRUE(terminal.set_foreground(color));
    // The highest valid colour shows that the skipped calls left the terminal working; its
    // sequence is the only event.
    ASSERT_TRUE(terminal.set_foreground(7));
    EXPECT_EQ(out.events(), (Events{"\x1b[37m"}));
}

TEST(CapabilityTerminal, SixteenColourEntryWritesBrightColours) {
    MemorySink out;
    // The capability branches on its parameter: below 8 it writes 3 and the colour, otherwise 9
    // and the colour minus 8. So colour 9 gives 91 and colour 3 gives 33.
    CapabilityTerminal terminal(
        out, entry_with({{"colors", 16}}, {{"setaf", "\x1b[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m"},
                                           {"setab", "\x1b[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m"},
                                           {"sgr0", "\x1b[m"}}));
    ASSERT_TRUE(terminal.set_foreground(9));
    ASSERT_TRUE(terminal.set_foreground(3));
    EXPECT_EQ(out.events(), (Events{"\x1b[91m", "\x1b[33m"}));
}

// Without both setaf and setab, or with no colours, an entry has no colour but
// still resets.
TEST(CapabilityTerminal, EntriesWithoutColoursOnlyReset) {
    struct Case {
        std::string what;
        TerminfoEntry entry;
    };
    const std::string setaf = "\x1b[3%p1%dm";
    const std::string setab = "\x1b[4%p1%dm";
    // Every row has sgr0, and each of them lacks one thing that colour needs. A missing "colors"
    // number is treated like a count of 0.
    const Case cases[] = {
        {"no setab", entry_with({{"colors", 8}}, {{"setaf", setaf}, {"sgr0", "\x1b[m"}})},
        {"no setaf", entry_with({{"colors", 8}}, {{"setab", setab}, {"sgr0", "\x1b[m"}})},
        {"colors 0",
         entry_with({{"colors", 0}}, {{"setaf", setaf}, {"setab", setab}, {"sgr0", "\x1b[m"}})},
        {"no colors", entry_with({}, {{"setaf", setaf}, {"setab", setab}, {"sgr0", "\x1b[m"}})},
    };
    for (const auto& c : cases) {
        MemorySink out;
        CapabilityTerminal terminal(out, c.entry);
        EXPECT_EQ(terminal.color_count(), 0U) << c.what;
        // Setting green still has to succeed here, as green_ok checks, but it leaves no event
        // before the text.
        EXPECT_EQ(green_ok(terminal, out), (Events{"ok", "\x1b[m"})) << c.what;
    }
}

TEST(CapabilityTerminal, ResetUsesTheFirstOfSgr0SgrAndOp) {
    // Shows 7 if its first parameter is set and 4 if its second is. The expected "\x1b[0m" is what
    // remains when both are zero, that is, with all attributes off.
    const std::string sgr = "\x1b[0%?%p1%t;7%;%?%p2%t;4%;m";
    struct Case {
        std::map<std::string, std::string, std::less<>> strings;
        Events expected;
    };
    // The rows take away one candidate after another. With only bold left there is nothing to
    // reset with, and the call succeeds without writing.
    const Case cases[] = {
        {{{"sgr0", "\x1b[m"}, {"sgr", sgr}, {"op", "\x1b[39;49m"}}, {"\x1b[m"}},
        {{{"sgr", sgr}, {"op", "\x1b[39;49m"}}, {"\x1b[0m"}},
        {{{"op", "\x1b[39;49m"}}, {"\x1b[39;49m"}},
        {{{"bold", "\x1b[1m"}}, {}},
        // The entry has sgr0, even if it expands to nothing: op is not tried.
        {{{"sgr0", ""}, {"op", "\x1b[39;49m"}}, {}},
    };
    for (const auto& c : cases) {
        MemorySink out;
        CapabilityTerminal terminal(out, entry_with({}, c.strings));
        ASSERT_TRUE(terminal.reset_colors());
        EXPECT_EQ(out.events(), c.expected);
    }
}

TEST(CapabilityTerminal, DelayMarkersAreNotWritten) {
    MemorySink out;
    // $<2> is terminfo's notation for a padding delay of 2 ms. Only the marker is dropped; the
    // \x0f in front of it belongs to the sequence and must still be written.
    CapabilityTerminal terminal(out, entry_with({{"colors", 8}}, {{"setaf", "\x1b[3%p1%dm$<2>"},
                                                                  {"setab", "\x1b[4%p1%dm"},
                                                                  {"sgr0", "\x1b[m\x0f$<2>"}}));
    EXPECT_EQ(green_ok(terminal, out), (Events{"\x1b[32m", "ok", "\x1b[m\x0f"}));
}

TEST(CapabilityTerminal, AFailedExpansionIsAnIoError) {
    // Each round adds a number padded to 10000 characters, so the capability would expand to
    // 70000, which the expansion refuses.
    std::string huge;
    for (int i = 0; i < 7; ++i)
        huge += "%p1%10000d";
    MemorySink out;
    CapabilityTerminal terminal(
        out, entry_with({{"colors", 8}}, {{"setaf", huge}, {"setab", "x"}, {"sgr0", huge}}));
    auto set = terminal.set_foreground(1);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), IoError{EINVAL});
    auto reset = terminal.reset_colors();
    ASSERT_FALSE(reset);
    EXPECT_EQ(reset.error(), IoError{EINVAL});
    // A failed expansion must not leave part of a sequence in the output.
    EXPECT_TRUE(out.events().empty());
}

TEST(CapabilityTerminal, AFailedWriteIsReturned) {
    MemorySink out;
    // Writes are counted from 0: the colour sequence is write 0 and succeeds, while the text and
    // the reset after it fail with ENOSPC.
    out.fail_from_write(1, ENOSPC);
    CapabilityTerminal terminal(out, msys_console_entry());
    ASSERT_TRUE(terminal.set_foreground(color_red));
    auto write = terminal.write("FAILED");
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error(), IoError{ENOSPC});
    auto reset = terminal.reset_colors();
    ASSERT_FALSE(reset);
    EXPECT_EQ(reset.error(), IoError{ENOSPC});
}

TEST(CapabilityTerminal, WritesAndFlushesPassThrough) {
    MemorySink out;
    CapabilityTerminal terminal(out, msys_console_entry());
    // Text is not a capability, so its percent signs come out unchanged. An empty text still
    // reaches the sink as a write.
    ASSERT_TRUE(terminal.write("a%p1%d\n"));
    ASSERT_TRUE(terminal.flush());
    ASSERT_TRUE(terminal.write(""));
    EXPECT_EQ(out.events(), (Events{"a%p1%d\n", "<flush>", ""}));
}

// Static variables set by one capability are seen by the next, as on a
// terminal that remembers its state.
TEST(CapabilityTerminal, StaticVariablesLastForTheTerminal) {
    MemorySink out;
    // In terminfo, %P stores a value in a variable, %g reads it back, and capital letters name
    // static variables. setaf stores the 5 in C and sgr0 then prints it, which works only if both
    // expansions share one set of variables.
    CapabilityTerminal terminal(
        out, entry_with({{"colors", 8}},
                        {{"setaf", "%p1%PC<%p1%d>"}, {"setab", "x"}, {"sgr0", "[%gC%d]"}}));
    ASSERT_TRUE(terminal.set_foreground(5));
    ASSERT_TRUE(terminal.reset_colors());
    EXPECT_EQ(out.events(), (Events{"<5>", "[5]"}));
}

// The output of the database's own tools for a capability: tput, run on the
// entry file's directory.
std::optional<std::string> tput(const std::string& directory, const std::string& name,
                                const std::string& arguments) {
    // TERMINFO points tput at the same directory the entry was read from. The arguments stay
    // unquoted so that the shell splits "setaf 2" into two words.
    std::string command =
        "TERMINFO='" + directory + "' tput -T '" + name + "' " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string output;
    char buffer[256];
    // fread returns 0 at the end of the output or on an error, which ends the loop. Appending by
    // length keeps zero bytes too.
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    // pclose waits for the command and returns its status. A status other than 0, such as the
    // shell's when there is no tput, counts as no answer.
    if (pclose(pipe) != 0)
        return std::nullopt;
    return output;
}

// Entries of the machine's database: green "ok" is tput's setaf 2, "ok" and
// tput's sgr0 (vt100's sgr0 carries a delay, which tput does not print).
TEST(CapabilityTerminal, AgreesWithTputOnTheMachineDatabase) {
    int compared = 0;
    for (std::string directory : {"/usr/share/terminfo", "/lib/terminfo"}) {
        for (std::string name : {"xterm-256color", "vt100", "linux", "screen", "rxvt"}) {
            // The database files entries under their first letter, as in
            // /usr/share/terminfo/x/xterm-256color.
            std::string path = directory + "/" + name.substr(0, 1) + "/" + name;
            auto entry = read_terminfo_file(path);
            if (!entry)
                continue;
            auto sgr0 = tput(directory, name, "sgr0");
            if (!sgr0)
                continue;
            MemorySink out;
            CapabilityTerminal terminal(out, *entry);
            Events expected{"ok", *sgr0};
            // Green has index 2, so an entry needs at least 3 colours to write it. For one without
            // colours, such as vt100, only the text and the reset are expected.
            if (terminal.color_count() > color_green) {
                auto setaf = tput(directory, name, "setaf 2");
                // tput has just answered for sgr0 on this entry, so a missing answer here is a
                // failure and no reason to skip.
                ASSERT_TRUE(setaf.has_value()) << path;
                expected.insert(expected.begin(), *setaf);
            }
            EXPECT_EQ(green_ok(terminal, out), expected) << path;
            ++compared;
        }
    }
    // Without this, a machine where no entry could be compared would report a pass that checked
    // nothing.
    if (compared == 0)
        GTEST_SKIP() << "no terminfo database or no tput on this machine";
}

}  // namespace
}  // namespace test_runner
