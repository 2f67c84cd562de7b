// Where the terminfo file of a terminal name is looked for.
#include "color/terminfo_search.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace test_runner {
namespace {

using testing::TempDir;
using Paths = std::vector<std::filesystem::path>;
namespace fs = std::filesystem;

// std::less<> makes the map comparable with other string types, so a lookup need not build a
// std::string.
MapEnvironment environment(std::map<std::string, std::string, std::less<>> values) {
    return MapEnvironment(std::move(values));
}

TEST(TerminfoSearch, DirectoryList) {
    // The default list, in search order. It applies only while TERMINFO_DIRS is unset.
    const Paths system{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                       "/boot/system/data/terminfo"};
    // front is taken by value because the copy is extended and returned.
    auto with = [](Paths front, const Paths& back) {
        front.insert(front.end(), back.begin(), back.end());
        return front;
    };
    struct Case {
        std::map<std::string, std::string, std::less<>> env;
        Paths expected;
    };
    // TERMINFO always goes first, even when empty, where it gives an empty path. An empty HOME
    // adds nothing. TERMINFO_DIRS replaces both the home directory and the system list, and each
    // empty element in it stands for /usr/share/terminfo: ":/a:" has one on either side of /a, and
    // "" is a single one.
    const Case cases[] = {
        {{}, system},
        {{{"HOME", "/home/u"}}, with({"/home/u/.terminfo"}, system)},
        {{{"HOME", ""}}, system},
        {{{"TERMINFO", "/t"}, {"HOME", "/home/u"}}, with({"/t", "/home/u/.terminfo"}, system)},
        {{{"TERMINFO_DIRS", "/a::/b"}, {"HOME", "/home/u"}}, {"/a", "/usr/share/terminfo", "/b"}},
        {{{"TERMINFO_DIRS", ""}}, {"/usr/share/terminfo"}},
        {{{"TERMINFO_DIRS", ":/a:"}}, {"/usr/share/terminfo", "/a", "/usr/share/terminfo"}},
        {{{"TERMINFO", "/t"}, {"TERMINFO_DIRS", "/a"}}, {"/t", "/a"}},
        {{{"TERMINFO", ""}, {"TERMINFO_DIRS", "/a"}}, {"", "/a"}},
    };
    for (const auto& c : cases) {
        auto env = environment(c.env);
        EXPECT_EQ(terminfo_directories(env), c.expected);
    }
}

class TerminfoSearchFiles : public ::testing::Test {
protected:
    // The three bytes are no valid terminfo file. The search goes by path and file type and does
    // not look at the content.
    fs::path put(const fs::path& relative) {
        const unsigned char bytes[] = {1, 2, 3};
        return dir_.write(relative, bytes);
    }
    std::string root() const { return dir_.path().string(); }
    // env is taken by value so that each call builds its own environment and a test can reuse its
    // map.
    std::optional<fs::path> find(std::string_view name,
                                 std::map<std::string, std::string, std::less<>> env) const {
        return find_terminfo_file(name, environment(std::move(env)));
    }

    // googletest creates a new fixture for each test, so files written by one test are not seen by
    // another.
    TempDir dir_;
};

// 0x78 is the code of 'x'. The order of the steps matters: the hex file is found while it is
// alone, and the letter file wins once both exist.
TEST_F(TerminfoSearchFiles, LetterDirectoryThenHexDirectory) {
    auto hex = put("db/78/xterm-test");
    EXPECT_EQ(find("xterm-test", {{"TERMINFO", root() + "/db"}}), hex);
    auto letter = put("db/x/xterm-test");
    EXPECT_EQ(find("xterm-test", {{"TERMINFO", root() + "/db"}}), letter);
    EXPECT_EQ(find("xterm-other", {{"TERMINFO", root() + "/db"}}), std::nullopt);
}

TEST_F(TerminfoSearchFiles, DirectoryOrderComesBeforeSubdirectoryOrder) {
    // 'a' is 0x61. The first directory has only the hex form and the second only the letter form,
    // so a search that tried the letter in all directories first would return the wrong file.
    auto first_hex = put("one/61/ansi-test");
    put("two/a/ansi-test");
    EXPECT_EQ(find("ansi-test", {{"TERMINFO_DIRS", root() + "/one:" + root() + "/two"}}),
              first_hex);
}

TEST_F(TerminfoSearchFiles, TerminfoComesFirst) {
    auto own = put("own/v/vt-test");
    auto shared = put("shared/v/vt-test");
    auto only_shared = put("shared/v/vt-shared");
    // The search has to get past a directory that does not exist and the empty element between the
    // colons before it reaches shared.
    std::map<std::string, std::string, std::less<>> env{
        {"TERMINFO", root() + "/own"},
        {"TERMINFO_DIRS", root() + "/missing::" + root() + "/shared"}};
    EXPECT_EQ(find("vt-test", env), own);
    EXPECT_EQ(find("vt-shared", env), only_shared);
    env.erase("TERMINFO");
    EXPECT_EQ(find("vt-test", env), shared);
}

// Setting TERMINFO_DIRS switches the home directory off, even though the file is still there.
TEST_F(TerminfoSearchFiles, HomeDirectoryOnlyWithoutTerminfoDirs) {
    auto home = put("home/.terminfo/h/home-test");
    EXPECT_EQ(find("home-test", {{"HOME", root() + "/home"}}), home);
    EXPECT_EQ(find("home-test", {{"HOME", root() + "/home"}, {"TERMINFO_DIRS", root()}}),
              std::nullopt);
}

TEST_F(TerminfoSearchFiles, OnlyFilesCount) {
    // A directory sits where the letter form would be, and the search must go on to the hex form,
    // 0x64 for 'd'.
    fs::create_directories(dir_.path() / "db/d/dir-test");
    auto hex = put("db/64/dir-test");
    EXPECT_EQ(find("dir-test", {{"TERMINFO", root() + "/db"}}), hex);
}

TEST_F(TerminfoSearchFiles, FollowsLinks) {
    put("db/x/xterm-real");
    fs::create_symlink("xterm-real", dir_.path() / "db/x/xterm-alias");
    // The result is the path of the link itself, not the file it points to.
    EXPECT_EQ(find("xterm-alias", {{"TERMINFO", root() + "/db"}}),
              dir_.path() / "db/x/xterm-alias");
    fs::create_symlink("nowhere", dir_.path() / "db/x/xterm-dangling");
    EXPECT_EQ(find("xterm-dangling", {{"TERMINFO", root() + "/db"}}), std::nullopt);
}

// A TERM value must not reach files outside the database: a slash or a dot
// name would turn <dir>/<c>/<name> into another path.
TEST_F(TerminfoSearchFiles, UnsafeNamesFindNothing) {
    // The target lies beside db. The first character of "../target" is a dot, so the plain path
    // would be db/./../target, which leads out of db.
    auto target = put("target");
    put("db/x/x");
    fs::create_directories(dir_.path() / "db/.");
    std::map<std::string, std::string, std::less<>> env{{"TERMINFO", root() + "/db"}};
    // Without the name check, these would find the target.
    ASSERT_TRUE(fs::is_regular_file(dir_.path() / "db" / "." / "../target"));
    // The length 2 in the last name is needed to keep the NUL, which would otherwise end the
    // literal.
    for (std::string name :
         {std::string("../target"), target.string(), std::string("x/../x"), std::string(""),
          std::string("."), std::string(".."), std::string("x\0", 2)}) {
        EXPECT_EQ(find(name, env), std::nullopt) << ::testing::PrintToString(name);
    }
}

TEST(TerminfoSearch, SafeTerminalNames) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Dots are refused only when the whole name is "." or "..", so "..." and ".x" pass. A slash or
    // a NUL is refused wherever it stands.
    const Case cases[] = {
        {"xterm-256color", true},
        {"screen.xterm-256color", true},
        {"...", true},
        {".x", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_safe_terminal_name(c.name), c.safe) << ::testing::PrintToString(c.name);
}

}  // namespace
}  // namespace test_runner
