/*
 * Checks how a GoogleTest-style command line is handled: whether the arguments or the environment
 * choose this face, what the arguments are parsed into, and which path a result document gets.
 * parse_gtest_command_line returns a variant holding options, a refusal or help, and the tests ask
 * for the alternative they expect with std::get_if. Argument lists start with the program's path,
 * which with_program puts in front, so the tables hold just the arguments after it.
 */
#include "face/gtest_command_line.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace test_runner {
namespace {

// args is taken by value, so the insertion works on a copy and the case tables keep their contents
// for the failure messages and later checks.
std::vector<std::string> with_program(std::vector<std::string> args) {
    args.insert(args.begin(), "/bin/prog");
    return args;
}

TEST(GtestFace, IsChosenByAGtestArgumentOrTheSetting) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::map<std::string, std::string, std::less<>> env;
        bool chosen;
    };
    // A flag counts wherever it stands, even behind `--`, where another command line would read it
    // as a plain filter. The setting needs the right value as well: `1` chooses the face, `0` does
    // not.
    const std::vector<Case> cases = {
        {"nothing", {}, {}, false},
        {"our own options", {"--list", "--exact", "x"}, {}, false},
        {"a gtest flag", {"--gtest_list_tests"}, {}, true},
        {"a gtest flag after others", {"-q", "--gtest_color=no"}, {}, true},
        {"a single dash is not enough", {"-gtest_list_tests"}, {}, false},
        {"a filter that reads like a flag", {"--", "--gtest_x"}, {}, true},
        {"the setting", {"--help"}, {{"TEST_RUNNER_GTEST", "1"}}, true},
        {"the setting off", {"--help"}, {{"TEST_RUNNER_GTEST", "0"}}, false},
        {"gmock flags alone", {"--gmock_verbose=info"}, {}, false},
    };
    for (const Case& c : cases) {
        const MapEnvironment env(c.env);
        EXPECT_EQ(chooses_gtest_face(with_program(c.args), env), c.chosen) << c.label;
    }
    // The program's own path never chooses it.
    const MapEnvironment empty;
    // with_program is left out on purpose: the text that looks like a flag must itself stand in
    // the first place, where the program's path belongs.
    EXPECT_FALSE(chooses_gtest_face(std::vector<std::string>{"--gtest_prog"}, empty));
}

TEST(GtestCommandLine, ReadsEachFlag) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        GtestOptions expected;
    };
    // Fields not named in an expected value keep the defaults of GtestOptions. The whole struct is
    // compared, so a flag that also changed some other field would fail its case. GoogleTest's
    // seeds go up to 99999, which is why 100000 comes out as 1. `false` and `F` both read as off.
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"list", {"--gtest_list_tests"}, {.list_tests = true}},
        {"list off", {"--gtest_list_tests=0"}, {.list_tests = false}},
        {"filter", {"--gtest_filter=a.*-a.b"}, {.filter = "a.*-a.b"}},
        {"empty filter", {"--gtest_filter="}, {.filter = ""}},
        {"disabled", {"--gtest_also_run_disabled_tests"}, {.also_run_disabled = true}},
        {"colour", {"--gtest_color=no"}, {.color = GtestColor::no}},
        {"colour yes in capitals", {"--gtest_color=YES"}, {.color = GtestColor::yes}},
        {"shuffle and seed",
         {"--gtest_shuffle", "--gtest_random_seed=42"},
         {.shuffle = true, .random_seed = 42}},
        {"seed wraps", {"--gtest_random_seed=100000"}, {.random_seed = 1}},
        {"repeat forever", {"--gtest_repeat=-1"}, {.repeat = -1}},
        {"fail fast, brief, no times",
         {"--gtest_fail_fast", "--gtest_brief=1", "--gtest_print_time=0"},
         {.fail_fast = true, .brief = true, .print_time = false}},
        {"xml to a file",
         {"--gtest_output=xml:out/r.xml"},
         {.output = GtestDocument{GtestDocument::Kind::xml, "out/r.xml"}}},
        {"json by default name",
         {"--gtest_output=json"},
         {.output = GtestDocument{GtestDocument::Kind::json, ""}}},
        {"debugging",
         {"--gtest_break_on_failure=1", "--gtest_catch_exceptions=0"},
         {.break_on_failure = true, .catch_exceptions = false}},
        {"false words", {"--gtest_break_on_failure=false", "--gtest_shuffle=F"}, {}},
        {"last one counts", {"--gtest_filter=a", "--gtest_filter=b"}, {.filter = "b"}},
        {"gmock flags kept", {"--gmock_verbose=info"}, {.gmock_flags = {"--gmock_verbose=info"}}},
        {"flags without effect",
         {"--gtest_death_test_style=fast", "--gtest_stack_trace_depth=3"},
         {}},
    };
    for (const Case& c : cases) {
        const GtestCommandLine line = parse_gtest_command_line(with_program(c.args));
        // get_if gives a null pointer when the variant holds a refusal or help. The ASSERT below
        // then leaves the test before the pointer is used, so the remaining cases do not run.
        const auto* options = std::get_if<GtestOptions>(&line);
        ASSERT_NE(options, nullptr) << c.label;
        EXPECT_EQ(*options, c.expected) << c.label;
    }
}

TEST(GtestCommandLine, RefusesWhatItDoesNotKnow) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The first case starts with a good flag: one unknown flag refuses the whole line. Its message
    // names the flag without the `=1`, while a bad value is quoted in backticks. A seed of -3 is
    // refused, although -1 is accepted for --gtest_repeat.
    const std::vector<Case> cases = {
        {{"--gtest_list_tests", "--gtest_bogus=1"},
         "unknown flag --gtest_bogus (--help lists the flags of the GoogleTest face)"},
        {{"--gtest_throw_on_failure"},
         "unknown flag --gtest_throw_on_failure (--help lists the flags of the GoogleTest face)"},
        {{"--gtest_color=green"}, "the flag --gtest_color takes yes, no or auto, not `green`"},
        {{"--gtest_repeat=two"}, "the flag --gtest_repeat takes a whole number, not `two`"},
        {{"--gtest_random_seed=-3"}, "the flag --gtest_random_seed takes a whole number, not `-3`"},
        {{"--gtest_output=html:x"},
         "the flag --gtest_output takes xml[:PATH] or json[:PATH], not `html:x`"},
        {{"--gtest_list_tests", "--test-threads", "2"},
         "unexpected argument `--test-threads`: the GoogleTest face takes --gtest_ and --gmock_ "
         "flags only (--help lists them)"},
    };
    for (const Case& c : cases) {
        const GtestCommandLine line = parse_gtest_command_line(with_program(c.args));
        const auto* refusal = std::get_if<GtestRefusal>(&line);
        ASSERT_NE(refusal, nullptr) << c.message;
        EXPECT_EQ(refusal->message, c.message);
    }
}

TEST(GtestCommandLine, HelpWinsWhereverItStands) {
    // `--gtest_bogus` would be refused by itself, and here it stands before the help flag. The
    // parser therefore cannot return a refusal until it has looked through the rest of the line
    // for a request for help.
    for (const char* help : {"--help", "-h", "-?", "/?", "--gtest_help"}) {
        const GtestCommandLine line =
            parse_gtest_command_line(with_program({"--gtest_bogus", help}));
        const auto* shown = std::get_if<GtestHelp>(&line);
        ASSERT_NE(shown, nullptr) << help;
        EXPECT_EQ(shown->text, gtest_help_text());
    }
}

TEST(GtestDocumentPath, DefaultsAndDirectories) {
    using Kind = GtestDocument::Kind;
    // An empty path gives `test_detail` with the ending of the document's kind, and a path to a
    // file is used as it stands. A path ending in `/` is a directory and gets the program's name
    // without its own directory and `.exe`: `r/` and `/b/prog.exe` give `r/prog.xml`.
    EXPECT_EQ(gtest_document_path({Kind::xml, ""}, "/b/prog"), "test_detail.xml");
    EXPECT_EQ(gtest_document_path({Kind::json, ""}, "/b/prog"), "test_detail.json");
    EXPECT_EQ(gtest_document_path({Kind::xml, "r/x.xml"}, "/b/prog"), "r/x.xml");
    EXPECT_EQ(gtest_document_path({Kind::xml, "r/"}, "/b/prog.exe"), "r/prog.xml");
    EXPECT_EQ(gtest_document_path({Kind::json, "r/"}, "prog"), "r/prog.json");
}

}  // namespace
}  // namespace test_runner
