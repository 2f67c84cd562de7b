// Agreement with ncurses over every entry of the machine's terminfo database:
// the reader's capabilities, the expansion of the colour strings and of every
// other parameterized string, and the bytes a colour terminal writes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "color/capability_terminal.hpp"
#include "color/terminfo_capability_names.hpp"
#include "color/terminfo_params.hpp"
#include "color/terminfo_reader.hpp"
#include "core/sinks.hpp"
#include "ncurses_reference.hpp"

namespace test_runner {
namespace {

namespace fs = std::filesystem;
namespace nc = testing::ncurses;

// Compares the terminfo reader, the parameter expansion and CapabilityTerminal with ncurses, entry
// by entry. The suite lists the machine's entry files once, and for_each_entry loads each one with
// both readers before handing it to a test's check. ncurses keeps one current terminal, so the
// nc:: calls that look up capabilities are valid only inside that check, for the entry just
// loaded. Results go into Tally objects, which report disagreements as they occur and print their
// totals when the test ends.
struct EntryFile {
    std::string directory;
    std::string name;
    // The database files entries under their first character: "xterm" in /lib/terminfo is
    // /lib/terminfo/x/xterm.
    fs::path path() const { return fs::path(directory) / name.substr(0, 1) / name; }
};

// The entry files (not the links between names) of the standard directories.
std::vector<EntryFile> machine_entries() {
    std::vector<EntryFile> entries;
    // Given an error code, the iterator for a missing or unreadable directory starts at its end
    // instead of throwing, so a machine may lack some of these roots.
    for (std::string root : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        for (const auto& sub : fs::directory_iterator(root, error)) {
            // is_directory() follows links, so a linked directory needs the second test; without
            // it the same entries could be listed twice.
            if (!sub.is_directory() || sub.is_symlink())
                continue;
            for (const auto& file : fs::directory_iterator(sub.path(), error)) {
                // is_regular_file() follows links too, hence the separate test for them. Hard
                // links look like ordinary files and stay in the list.
                if (file.is_symlink() || !file.is_regular_file())
                    continue;
                std::string name = file.path().filename().string();
                // Only the letter directories: the file name's first character.
                if (sub.path().filename().string() == name.substr(0, 1))
                    entries.push_back({root, name});
            }
        }
    }
    // Directory iteration has no fixed order; sorting by path makes the order of checks and
    // reported failures repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const EntryFile& a, const EntryFile& b) { return a.path() < b.path(); });
    return entries;
}

// Whether the string pushes any parameter. For strings that do not, ncurses
// keeps a termcap compatibility: it preloads the stack with the parameters so
// that "%d;%d" prints the first two. That is outside the terminfo language
// (and preloads the incremented values of %i in reverse order), so such
// strings are not compared.
bool pushes_parameters(const std::string& capability) {
    // Only the digits 1 to 9 count, as %p0 pushes nothing: "%p0%d" gives false, "%p2%d" gives
    // true.
    for (std::size_t at = capability.find("%p"); at != std::string::npos;
         at = capability.find("%p", at + 1)) {
        if (at + 2 < capability.size() && capability[at + 2] >= '1' && capability[at + 2] <= '9')
            return true;
    }
    return false;
}

// A capability that the usual implementation would treat as taking text
// parameters (a %s or %l conversion); it cannot be given numbers safely.
bool takes_text(const std::string& capability) {
    for (std::size_t i = 0; i < capability.size(); ++i) {
        if (capability[i] != '%')
            continue;
        // Skips flags, width and precision to reach the conversion letter: in "%:-5s" the
        // characters ":-5" are passed over and 's' is found.
        std::size_t j = i + 1;
        while (j < capability.size() &&
               std::string_view("-+# :.0123456789").find(capability[j]) != std::string_view::npos)
            ++j;
        if (j < capability.size() && (capability[j] == 's' || capability[j] == 'l'))
            return true;
        // Continues after the conversion character, so "%%s" is read as a literal percent followed
        // by a plain 's', not as a text conversion.
        i = j;
    }
    return false;
}

// Counts comparisons and keeps the first few disagreements for the report.
class Tally {
public:
    explicit Tally(std::string what) : what_(std::move(what)) {}

    void compare(bool same, const std::string& detail) {
        ++compared_;
        if (same)
            return;
        ++differing_;
        // After 20 reports the disagreements are still counted but no longer printed, so one
        // systematic difference does not flood the output.
        if (differing_ <= 20)
            ADD_FAILURE() << what_ << ": " << detail;
    }
    void skip() { ++skipped_; }

    // Printing from the destructor gives the totals however the test body is left. A copied Tally
    // would print a second line, so tallies are passed by reference or pointer.
    ~Tally() {
        std::cout << "[ figures  ] " << what_ << ": " << compared_ << " compared, "
                  << compared_ - differing_ << " agree, " << differing_ << " differ, " << skipped_
                  << " skipped\n";
    }

private:
    std::string what_;
    int compared_ = 0;
    int differing_ = 0;
    int skipped_ = 0;
};

// PrintToString quotes and escapes the text, so control bytes are readable and an absent string
// differs from one whose text is "(none)".
std::string visible(const std::optional<std::string>& text) {
    return text ? ::testing::PrintToString(*text) : "(none)";
}

// All nine numbers are passed even if the capability uses fewer, matching the nine that nc::expand
// hands to ncurses.
std::vector<TerminfoParam> as_params(const std::array<int, 9>& numbers) {
    return std::vector<TerminfoParam>(numbers.begin(), numbers.end());
}

// The reset string of a colour terminal: the first of sgr0, sgr and op.
const std::string* reset_capability(const TerminfoEntry& entry) {
    for (const char* name : {"sgr0", "sgr", "op"}) {
        if (const std::string* value = entry.string(name))
            return value;
    }
    // With none of the three, ColourAndResetExpansions compares no reset for the entry, and
    // TerminalBytesMatchTputs expects reset_colors() to write nothing.
    return nullptr;
}

class NcursesAgreement : public ::testing::Test {
protected:
    // The list is built once for the whole suite, because the scan reads every directory of the
    // database; the tests share it and do not change it.
    static void SetUpTestSuite() { entries_ = new std::vector<EntryFile>(machine_entries()); }
    static void TearDownTestSuite() { delete entries_; }

    void SetUp() override {
        // Skipping in SetUp keeps the test body from running. This covers every test of the
        // fixture, including StandardCapabilityNames, which uses no entries.
        if (entries_->empty())
            GTEST_SKIP() << "no terminfo database on this machine";
    }

    // Calls check for each entry that both readers load.
    template <class Check>
    void for_each_entry(Tally& loads, Check check) {
        for (const auto& file : *entries_) {
            auto entry = read_terminfo_file(file.path());
            // A file our reader cannot load is a failure, whereas one that only ncurses refuses is
            // skipped below. Such a skipped entry has already been counted as compared.
            loads.compare(entry.has_value(), "cannot read " + file.path().string());
            if (!entry)
                continue;
            // Makes this entry the current terminal of ncurses, so it must come before check,
            // whose nc:: lookups take no entry argument.
            if (!nc::load_entry(file.directory, file.name)) {
                loads.skip();
                continue;
            }
            check(file, *entry);
        }
    }

    static std::vector<EntryFile>* entries_;
};

std::vector<EntryFile>* NcursesAgreement::entries_ = nullptr;

TEST_F(NcursesAgreement, StandardCapabilityNames) {
    // Copies the views into strings so that both sides have the same type. The vectors are
    // compared in order, which matters because a compiled entry stores standard capabilities by
    // position, without their names.
    auto as_strings = [](std::span<const std::string_view> names) {
        return std::vector<std::string>(names.begin(), names.end());
    };
    EXPECT_EQ(as_strings(standard_boolean_names()), nc::boolean_names());
    EXPECT_EQ(as_strings(standard_number_names()), nc::number_names());
    EXPECT_EQ(as_strings(standard_string_names()), nc::string_names());
}

TEST_F(NcursesAgreement, EveryCapabilityOfEveryEntry) {
    Tally loads("entries read");
    Tally caps("capabilities");
    for_each_entry(loads, [&](const EntryFile& file, const TerminfoEntry& entry) {
        std::string where = file.path().string() + " ";
        // User-defined names differ between entries, so they are fetched anew for each one and
        // added to the standard names. The combined lists also serve the reverse check at the end.
        auto extended = nc::extended_names();
        std::vector<std::string> booleans = nc::boolean_names();
        booleans.insert(booleans.end(), extended.booleans.begin(), extended.booleans.end());
        std::vector<std::string> numbers = nc::number_names();
        numbers.insert(numbers.end(), extended.numbers.begin(), extended.numbers.end());
        std::vector<std::string> strings = nc::string_names();
        strings.insert(strings.end(), extended.strings.begin(), extended.strings.end());

        for (const auto& name : booleans)
            caps.compare(entry.flag(name) == nc::flag_capability(name), where + name);
        for (const auto& name : numbers) {
            // setupterm puts the screen size (or 80x24) in place of these.
            if (name == "cols" || name == "lines") {
                caps.skip();
                continue;
            }
            // The comparison itself is between optionals; the -1 stands for an absent number in
            // the message only.
            caps.compare(entry.number(name) == nc::number_capability(name),
                         where + name + ": " + std::to_string(entry.number(name).value_or(-1)) +
                             " vs " + std::to_string(nc::number_capability(name).value_or(-1)));
        }
        for (const auto& name : strings) {
            const std::string* mine = entry.string(name);
            auto theirs = nc::string_capability(name);
            // Turns the pointer into an optional so that a missing string equals ncurses' missing
            // one, while an empty string remains different from both.
            std::optional<std::string> own = mine ? std::optional(*mine) : std::nullopt;
            caps.compare(own == theirs,
                         where + name + ": " + visible(own) + " vs " + visible(theirs));
        }
        // Nothing beyond what ncurses knows of.
        auto known = [](const std::vector<std::string>& names, const std::string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        // The loops above ask only for names that ncurses lists, so a capability our reader made
        // up would go unnoticed without this pass over its own contents.
        for (const auto& [name, value] : entry.booleans)
            caps.compare(known(booleans, name), where + "unknown boolean " + name);
        for (const auto& [name, value] : entry.numbers)
            caps.compare(known(numbers, name), where + "unknown number " + name);
        for (const auto& [name, value] : entry.strings)
            caps.compare(known(strings, name), where + "unknown string " + name);
    });
}

TEST_F(NcursesAgreement, ColourAndResetExpansions) {
    Tally loads("entries for colour strings");
    Tally setaf("setaf 0-15");
    Tally setab("setab 0-15");
    Tally reset("reset string");
    for_each_entry(loads, [&](const EntryFile& file, const TerminfoEntry& entry) {
        // Shared by all expansions of one entry, so a static variable stored by one string is
        // visible to the next; a new entry starts with fresh ones.
        TerminfoStaticVars statics;
        // The pairs hold pointers, so the counts reach the tallies declared outside the lambda.
        for (auto [name, tally] : {std::pair{"setaf", &setaf}, std::pair{"setab", &setab}}) {
            const std::string* capability = entry.string(name);
            if (capability == nullptr)
                continue;
            if (takes_text(*capability)) {
                tally->skip();
                continue;
            }
            for (int color = 0; color < 16; ++color) {
                // The other eight numbers are zero.
                const std::array<int, 9> params{color};
                auto mine = expand_terminfo_params(*capability, as_params(params), statics);
                auto theirs = nc::expand(*capability, params);
                tally->compare(mine == theirs, file.path().string() + " " + name + " " +
                                                   std::to_string(color) + ": " + visible(mine) +
                                                   " vs " + visible(theirs));
            }
        }
        if (const std::string* capability = reset_capability(entry)) {
            if (takes_text(*capability)) {
                reset.skip();
                // Leaves only this entry's check; for_each_entry goes on with the next file.
                return;
            }
            // Ours gets no parameters and ncurses gets nine zeros. The results can still agree
            // because a missing parameter reads as 0.
            auto mine = expand_terminfo_params(*capability, {}, statics);
            auto theirs = nc::expand(*capability, {});
            reset.compare(mine == theirs,
                          file.path().string() + ": " + visible(mine) + " vs " + visible(theirs));
        }
    });
}

TEST_F(NcursesAgreement, EveryParameterizedString) {
    // The second set gives each position its own value, so a mixed-up index changes the output.
    // The third has a negative number and numbers too large for one byte, and the first and last
    // exercise conditions with zeros and ones.
    const std::array<int, 9> param_sets[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1, 2, 3, 4, 5, 6, 7, 8, 9},
        {-7, 13, 300, 5, 0, 1, 255, 65536, 2},
        {24, 80, 1, 0, 1, 0, 1, 0, 1},
    };
    Tally loads("entries for parameterized strings");
    Tally expansions("parameterized string expansions");
    for_each_entry(loads, [&](const EntryFile& file, const TerminfoEntry& entry) {
        TerminfoStaticVars statics;
        for (const auto& [name, capability] : entry.strings) {
            // Without a percent sign there is nothing to expand, so these strings are passed over
            // without counting as skipped.
            if (capability.find('%') == std::string::npos)
                continue;
            if (takes_text(capability) || !pushes_parameters(capability)) {
                expansions.skip();
                continue;
            }
            for (const auto& params : param_sets) {
                auto mine = expand_terminfo_params(capability, as_params(params), statics);
                auto theirs = nc::expand(capability, params);
                expansions.compare(mine == theirs, file.path().string() + " " + name + " " +
                                                       ::testing::PrintToString(capability) + ": " +
                                                       visible(mine) + " vs " + visible(theirs));
            }
        }
    });
}

// Green, a word and the reset, as tputs sends them.
TEST_F(NcursesAgreement, TerminalBytesMatchTputs) {
    Tally loads("entries for terminal bytes");
    Tally bytes("terminal writes");
    for_each_entry(loads, [&](const EntryFile& file, const TerminfoEntry& entry) {
        MemorySink out;
        CapabilityTerminal terminal(out, entry);
        std::vector<std::string> expected;
        for (unsigned color = 0; color < 16; ++color) {
            if (!terminal.set_foreground(color).has_value()) {
                bytes.compare(false, file.path().string() + " set_foreground failed");
                return;
            }
            // A colour the terminal lacks must still succeed but write nothing: with 8 colours, 8
            // to 15 add no expected event. The setaf string is dereferenced below, so a nonzero
            // color_count() has to imply that it is present.
            if (color < terminal.color_count()) {
                const std::array<int, 9> params{static_cast<int>(color)};
                std::string sent = nc::put_string(*nc::expand(*entry.string("setaf"), params));
                // Only sequences that still have bytes after tputs are expected as events.
                if (!sent.empty())
                    expected.push_back(sent);
            }
        }
        if (!terminal.reset_colors().has_value()) {
            bytes.compare(false, file.path().string() + " reset_colors failed");
            return;
        }
        if (const std::string* capability = reset_capability(entry)) {
            std::string sent = nc::put_string(*nc::expand(*capability, {}));
            if (!sent.empty())
                expected.push_back(sent);
        }
        // Events are compared one by one, so each sequence has to arrive as its own write, in this
        // order and with no flush between them.
        bytes.compare(out.events() == expected, file.path().string() + ": " +
                                                    ::testing::PrintToString(out.events()) +
                                                    " vs " + ::testing::PrintToString(expected));
    });
}

}  // namespace
}  // namespace test_runner
