// The line diff of two texts that a failed equality shows: hunks, their
// headers and context, line ends, and the bounds on its work and length.
#include "core/line_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_runner/assertions.hpp"

namespace test_runner {
namespace {

// "1\n2\n...\n{count}\n", with the given lines replaced.
std::string numbered(int count, const std::vector<std::pair<int, std::string>>& replaced = {}) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        std::string line = std::to_string(i);
        for (const auto& [at, with] : replaced) {
            if (at == i)
                line = with;
        }
        text += line + "\n";
    }
    return text;
}

TEST(LineDiff, Hunks) {
    struct Case {
        const char* name;
        std::string left;
        std::string right;
        std::string diff;
    };
    const std::vector<Case> cases = {
        {"a changed line with context on both sides", numbered(9), numbered(9, {{5, "five"}}),
         "diff:\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
        {"at the start: less context", numbered(5), numbered(5, {{1, "one"}}),
         "diff:\n@@ -1,4 +1,4 @@\n-1\n+one\n 2\n 3\n 4\n"},
        {"at the end", numbered(5), numbered(5, {{5, "five"}}),
         "diff:\n@@ -2,4 +2,4 @@\n 2\n 3\n 4\n-5\n+five\n"},
        {"a line added", "a\nb\n", "a\nnew\nb\n", "diff:\n@@ -1,2 +1,3 @@\n a\n+new\n b\n"},
        {"a line removed", "a\nold\nb\n", "a\nb\n", "diff:\n@@ -1,3 +1,2 @@\n a\n-old\n b\n"},
        {"empty left: nothing before the hunk", "", "a\nb\n", "diff:\n@@ -0,0 +1,2 @@\n+a\n+b\n"},
        {"empty right", "a\n", "", "diff:\n@@ -1,1 +0,0 @@\n-a\n"},
        {"a line added at the end", "1\n2\n3\n4\n5\n", "1\n2\n3\n4\n5\n6\n",
         "diff:\n@@ -3,3 +3,4 @@\n 3\n 4\n 5\n+6\n"},
        // Six lines apart: one hunk; seven: two.
        {"changes six lines apart share a hunk", numbered(12),
         numbered(12, {{3, "three"}, {10, "ten"}}),
         "diff:\n@@ -1,12 +1,12 @@\n 1\n 2\n-3\n+three\n 4\n 5\n 6\n 7\n 8\n 9\n-10\n+ten\n"
         " 11\n 12\n"},
        {"changes seven lines apart make two hunks", numbered(14),
         numbered(14, {{3, "three"}, {11, "eleven"}}),
         "diff:\n@@ -1,6 +1,6 @@\n 1\n 2\n-3\n+three\n 4\n 5\n 6\n"
         "@@ -8,7 +8,7 @@\n 8\n 9\n 10\n-11\n+eleven\n 12\n 13\n 14\n"},
        {"a last line without a line break", "a\nb", "a\nb\n",
         "diff:\n@@ -1,2 +1,2 @@\n a\n-b\n\\ no line break at the end\n+b\n"},
        {"the same last line without a line break on both sides", "a\nb", "A\nb",
         "diff:\n@@ -1,2 +1,2 @@\n-a\n+A\n b\n\\ no line break at the end\n"},
        {"control characters shown as escapes", "a\r\nb\tc\x1b[0m\n", "a\nb c\n",
         "diff:\n@@ -1,2 +1,2 @@\n-a\\r\n-b\\tc\\x1b[0m\n+a\n+b c\n"},
        {"a NUL byte", std::string("a\0b\n", 4), "a\n", "diff:\n@@ -1,1 +1,1 @@\n-a\\0b\n+a\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_diff(c.left, c.right), c.diff) << c.name;
    }
}

TEST(LineDiff, OnlyTextsWithLineBreaksGetOne) {
    EXPECT_EQ(detail::text_difference("one line", "another line"), "");
    EXPECT_EQ(detail::text_difference("", ""), "");
    EXPECT_EQ(detail::text_difference("a", "a\n"),
              "diff:\n@@ -1,1 +1,1 @@\n-a\n"
              "\\ no line break at the end\n+a\n");
}

// Past MAX_DIFF_LINES lines, the rest is counted in a note.
TEST(LineDiff, LongDiffsAreCutShort) {
    std::vector<std::pair<int, std::string>> every_tenth;
    for (int i = 5; i <= 1000; i += 10)
        every_tenth.emplace_back(i, "changed");
    const std::string diff = line_diff(numbered(1000), numbered(1000, every_tenth));
    // 100 hunks of a header, 3 + 3 lines of context, a removed and an added line.
    const std::size_t total = 100 * 9;
    const std::string note =
        "(diff cut short: " + std::to_string(total - MAX_DIFF_LINES) + " more lines left out)\n";
    ASSERT_GE(diff.size(), note.size());
    EXPECT_EQ(diff.substr(diff.size() - note.size()), note);
    EXPECT_EQ(static_cast<std::size_t>(std::count(diff.begin(), diff.end(), '\n')),
              1 + MAX_DIFF_LINES + 1);
}

// Texts with too many differences to line up within the allowed work: every
// line from the first difference to the last shows removed, then added.
TEST(LineDiff, TooManyDifferencesShowTheChangedRegionWhole) {
    std::string left = "same\n";
    std::string right = "same\n";
    const int lines = static_cast<int>(MAX_DIFF_EDITS);
    for (int i = 0; i < lines; ++i) {
        left += "l" + std::to_string(i) + "\n";
        right += "r" + std::to_string(i) + "\n";
    }
    left += "end\n";
    right += "end\n";
    const std::string diff = line_diff(left, right);
    const std::string start =
        "diff:\n(too many differences to line up: every line from the first difference to the "
        "last is shown removed, then added)\n@@ -1," +
        std::to_string(lines + 2) + " +1," + std::to_string(lines + 2) + " @@\n same\n-l0\n-l1\n";
    EXPECT_EQ(diff.substr(0, start.size()), start);
    // The header, the context line and the removed and added lines, cut short.
    const std::size_t total = 1 + 1 + 2 * static_cast<std::size_t>(lines) + 1;
    EXPECT_NE(diff.find("(diff cut short: " + std::to_string(total - MAX_DIFF_LINES) +
                        " more lines left out)\n"),
              std::string::npos);
}

// Within the bound on edits, the diff is the shortest one, however long the
// texts: two hundred thousand common lines around one change.
TEST(LineDiff, CommonEndsCostNoLiningUp) {
    std::string left;
    for (int i = 0; i < 200000; ++i)
        left += "line\n";
    std::string right = left;
    right.insert(left.size() / 2, "new\n");
    EXPECT_EQ(line_diff(left, right),
              "diff:\n@@ -99998,6 +99998,7 @@\n line\n line\n line\n+new\n"
              " line\n line\n line\n");
}

}  // namespace
}  // namespace test_runner
