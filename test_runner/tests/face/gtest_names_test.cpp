/*
 * Checks how the runner's "::" names become GoogleTest's "suite.test" names, first one at a time
 * and then for a whole list, where names made alike must be told apart. Single names go through
 * gtest_name_of with the program's suite as the fallback; lists go through gtest_names, which
 * returns either the names or a clash. Expected suffixes are mostly computed with
 * gtest_clash_suffix, whose own values are pinned by a separate test.
 */
#include "face/gtest_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace test_runner {
namespace {

// Having this pointer set is what makes a descriptor a table row: its last part becomes a label
// after '/' instead of the test's name. The body does not matter to the names.
void row_fn(std::size_t /*row*/) {}

TEST(GtestNames, MapsEachShapeOfOurNames) {
    struct Case {
        const char* label;
        TestDescriptor test;
        std::string expected;
    };
    // The order of the steps shows in the results. DISABLED_ goes before the test's name and not
    // before the label, as in "DISABLED_t/big". A run of bytes outside letters, digits and '_'
    // shrinks to one '_', so the four bytes of the two UTF-8 letters give "gr_e". That literal is
    // split because the 'e' would otherwise be read as another hex digit of the escape.
    const std::vector<Case> cases = {
        {"no suite", {.name = "parses_empty_input"}, "word_count_tests.parses_empty_input"},
        {"suite", {.name = "ini::parses_sections"}, "ini.parses_sections"},
        {"row of a table in a suite",
         {.name = "ini::reads_values::plain", .row_fn = row_fn},
         "ini.reads_values/plain"},
        {"row of a table without a suite",
         {.name = "reads_values::with spaces", .row_fn = row_fn},
         "word_count_tests.reads_values/with_spaces"},
        {"a name with '::' that is no row joins the parts before the last",
         {.name = "outer::inner::test"},
         "outer_inner.test"},
        {"runs of other bytes become one '_'",
         {.name = "odd name [x] -- y", .row_fn = nullptr},
         "word_count_tests.odd_name_x_y"},
        {"a label of nothing but other bytes",
         {.name = "t::--", .row_fn = row_fn},
         "word_count_tests.t/_"},
        {"a '/' of a label is no separator",
         {.name = "t::a/b", .row_fn = row_fn},
         "word_count_tests.t/a_b"},
        {"ignored", {.name = "ini::slow", .ignore = true}, "ini.DISABLED_slow"},
        {"ignored row",
         {.name = "t::big", .ignore = true, .row_fn = row_fn},
         "word_count_tests.DISABLED_t/big"},
        {"a test that runs is kept from looking disabled",
         {.name = "DISABLED_x::DISABLED_y"},
         "_DISABLED_x._DISABLED_y"},
        {"UTF-8 is no name byte",
         {.name = "gr\xc3\xbc\xc3\x9f"
                  "e"},
         "word_count_tests.gr_e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gtest_name_of(c.test, "word_count_tests").full(), c.expected) << c.label;
    }
}

// Directories and a final ".exe" are dropped before other bytes turn into '_'. An empty path still
// needs a usable suite name and gets "tests".
TEST(GtestNames, ProgramSuiteIsTheFileNameMadeSafe) {
    EXPECT_EQ(gtest_program_suite("/build/dev/docs/ini_parser_tests"), "ini_parser_tests");
    EXPECT_EQ(gtest_program_suite("bin/word-count.tests.exe"), "word_count_tests");
    EXPECT_EQ(gtest_program_suite("plain"), "plain");
    EXPECT_EQ(gtest_program_suite(""), "tests");
}

std::vector<std::string> full_names(std::span<const TestDescriptor> tests) {
    const auto named = gtest_names(tests, "prog");
    const auto* names = std::get_if<std::vector<GtestName>>(&named);
    // A clash here is an unexpected result, so it is recorded as a failure with its message, and
    // the empty list makes the caller's comparison fail as well.
    if (names == nullptr) {
        ADD_FAILURE() << std::get<GtestNameClash>(named).message;
        return {};
    }
    std::vector<std::string> full;
    for (const GtestName& name : *names)
        full.push_back(name.full());
    return full;
}

TEST(GtestNames, NamesMadeAlikeTakeSuffixesOfTheirOwnNames) {
    // Two pairs clash for different reasons: "a-b" and "a b" become equal once cleaned, while "c"
    // falls into the program's suite "prog" and so meets "prog::c". Both members of a pair take a
    // suffix, and "unique" keeps its plain name.
    const TestDescriptor tests[] = {
        {.name = "a-b"}, {.name = "a b"}, {.name = "prog::c"}, {.name = "c"}, {.name = "unique"},
    };
    const std::vector<std::string> names = full_names(tests);
    const std::vector<std::string> expected = {"prog.a_b" + gtest_clash_suffix("a-b"),
                                               "prog.a_b" + gtest_clash_suffix("a b"),
                                               "prog.c" + gtest_clash_suffix("prog::c"),
                                               "prog.c" + gtest_clash_suffix("c"), "prog.unique"};
    EXPECT_EQ(names, expected);
    // The suffix depends on the test's own name alone: a test added elsewhere
    // renames nobody.
    EXPECT_NE(gtest_clash_suffix("a-b"), gtest_clash_suffix("a b"));
    const TestDescriptor fewer[] = {{.name = "a-b"}, {.name = "a b"}};
    EXPECT_EQ(full_names(fewer), std::vector<std::string>(expected.begin(), expected.begin() + 2));
}

TEST(GtestNames, SuffixIsEightHexDigitsOfTheHash) {
    // FNV-1a of "" is its offset basis; of "a", a known value.
    EXPECT_EQ(gtest_clash_suffix(""), "_811c9dc5");
    EXPECT_EQ(gtest_clash_suffix("a"), "_e40c292c");
}

// Suffixes are given once and then checked again. The third test has a name of its own at first
// and so takes no suffix, but "x y" then receives exactly that name. The message quotes the two
// original names, the earlier test first, and the GoogleTest name they share.
TEST(GtestNames, ClashThatSuffixesCannotResolveIsRefusedNamingBoth) {
    // "x y" and "x-y" clash and take suffixes; a test named as one of the
    // suffixed names clashes with it.
    const std::string taken = "x_y" + gtest_clash_suffix("x y");
    const TestDescriptor tests[] = {{.name = "x y"}, {.name = "x-y"}, {.name = taken}};
    const auto named = gtest_names(tests, "prog");
    const auto* clash = std::get_if<GtestNameClash>(&named);
    ASSERT_NE(clash, nullptr);
    EXPECT_EQ(clash->message, "the tests `x y` and `" + taken +
                                  "` would share the GoogleTest name prog." + taken +
                                  ": rename one of them");
}

}  // namespace
}  // namespace test_runner
