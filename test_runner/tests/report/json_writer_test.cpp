// The json report: whole lines per event, one write per line, and its failures.
#include "report/json_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/sinks.hpp"
#include "external_parser.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Its four positions, 12, 1, 40 and 2, all differ, so a listing that mixed up two of them would
// not match.
constexpr TestDescriptor MAPPING_TEST{
    .name = "github_ingest_mapping_skips_invalid_rows_and_emits_warnings",
    .source_path = "crates/service/tests/github_ingest_tests.cpp",
    .start_line = 12,
    .start_col = 1,
    .end_line = 40,
    .end_col = 2,
    .test_type = TestType::integration,
};
// Has the source path and columns of MAPPING_TEST but its own name and lines, so a line written
// for the wrong test shows.
constexpr TestDescriptor CHANGES_TEST{
    .name = "github_ingest_tests_computes_new_changed_and_removed_recipients",
    .source_path = "crates/service/tests/github_ingest_tests.cpp",
    .start_line = 42,
    .start_col = 1,
    .end_line = 97,
    .end_col = 2,
    .test_type = TestType::integration,
};

// Owning strings, so that the expected lines can be put together with `+`.
const std::string MAPPING_NAME(MAPPING_TEST.name);
const std::string CHANGES_NAME(CHANGES_TEST.name);

// The failure text a test's captured output holds when an assertion fails.
const std::string FAILURE_OUTPUT =
    "\nthread 'github_ingest_tests_computes_new_changed_and_removed_recipients' panicked at "
    "crates/service/tests/github_ingest_tests.cpp:61:\nassertion failed: \"a\" == \"b\"\n";
// FAILURE_OUTPUT as it must stand inside a JSON string, written by hand so that the writer's
// escaping is not checked against itself: a newline becomes a backslash and an n, and `"a"`
// becomes `\"a\"`.
const std::string FAILURE_OUTPUT_JSON =
    "\\nthread 'github_ingest_tests_computes_new_changed_and_removed_recipients' panicked at "
    "crates/service/tests/github_ingest_tests.cpp:61:\\nassertion failed: \\\"a\\\" == "
    "\\\"b\\\"\\n";

// A finished test's record, with what this format shows of it.
CompletedTest completed(const TestDescriptor& desc, TestResult result,
                        std::optional<Duration> exec_time, std::string output) {
    // Properties and earlier tries are not set here; the tests that need them fill them in on the
    // record they get back.
    return {desc, std::move(result), exec_time, std::move(output)};
}

// What a sink receives when every line is one write followed by a flush.
std::vector<std::string> written_lines(std::initializer_list<std::string> lines) {
    // One line "a\n" gives the two events "a\n" and "<flush>". A writer that sent a line in two
    // pieces, or left out or doubled a flush, would give another list, even though the joined text
    // might be the same.
    std::vector<std::string> events;
    for (const auto& line : lines) {
        events.push_back(line);
        events.emplace_back("<flush>");
    }
    return events;
}

// Both tests start before either has a result, so the result lines can be told apart only by the
// name they carry.
TEST(JsonWriter, TwoPassingTestsInParallel) {
    MemorySink sink;
    JsonWriter writer(sink);
    RunTally tally;
    tally.total = 2;
    ASSERT_TRUE(writer.on_run_start(2, std::nullopt));
    ASSERT_TRUE(writer.on_test_start(MAPPING_TEST));
    ASSERT_TRUE(writer.on_test_start(CHANGES_TEST));
    ASSERT_TRUE(
        writer.on_test_result(completed(MAPPING_TEST, TestResult::ok(), std::nullopt, ""), tally));
    // The test keeps the tally itself, in the role of the caller. The writer takes the counts of
    // the closing line from the tally it is handed at the end.
    tally.passed = 1;
    ASSERT_TRUE(
        writer.on_test_result(completed(CHANGES_TEST, TestResult::ok(), std::nullopt, ""), tally));
    tally.passed = 2;
    // The time is printed in seconds, without rounding or trailing zeros: 4,201,700 ns becomes
    // 0.0042017.
    tally.elapsed = nanoseconds(4'201'700);
    const IoResult<bool> verdict = writer.on_run_finish(tally);
    ASSERT_TRUE(verdict);
    // True because the tally has no failed test; the closing line says "ok" for the same reason.
    EXPECT_TRUE(*verdict);

    EXPECT_EQ(
        sink.events(),
        written_lines({
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n",
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"" + MAPPING_NAME + "\" }\n",
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"" + CHANGES_NAME + "\" }\n",
            "{ \"type\": \"test\", \"name\": \"" + MAPPING_NAME + "\", \"event\": \"ok\" }\n",
            "{ \"type\": \"test\", \"name\": \"" + CHANGES_NAME + "\", \"event\": \"ok\" }\n",
            "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 2, \"failed\": 0, \"ignored\": "
            "0, "
            "\"measured\": 0, \"filtered_out\": 0, \"exec_time\": 0.0042017 }\n",
        }));
}

// Begins straight with a result, with no run or test start before it: the line is made from the
// record and the tally alone. The output of a failed test is shown although `show_output` was not
// turned on.
TEST(JsonWriter, SecondTestFailsWithItsOutput) {
    MemorySink sink;
    JsonWriter writer(sink);
    RunTally tally;
    tally.total = 2;
    tally.passed = 1;
    ASSERT_TRUE(writer.on_test_result(
        completed(CHANGES_TEST, TestResult::failed(), std::nullopt, FAILURE_OUTPUT), tally));
    tally.failed = 1;
    tally.elapsed = milliseconds(3);
    const IoResult<bool> verdict = writer.on_run_finish(tally);
    // Two separate answers: the result holds a value because the writing worked, and that value is
    // false because a test failed.
    ASSERT_TRUE(verdict);
    EXPECT_FALSE(*verdict);
    EXPECT_EQ(sink.events(),
              written_lines({
                  "{ \"type\": \"test\", \"name\": \"" + CHANGES_NAME +
                      "\", \"event\": \"failed\", \"stdout\": \"" + FAILURE_OUTPUT_JSON + "\" }\n",
                  "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 1, "
                  "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0, \"exec_time\": 0.003 }\n",
              }));
}

// The seed member is there only when a seed is given, and `exec_time` only when the tally has an
// elapsed time. A run of zero tests still gets its start line.
TEST(JsonWriter, RunStartAndFinishLines) {
    struct Case {
        std::uint64_t count;
        std::optional<std::uint64_t> seed;
        std::string expected;
    };
    // The last case uses 18446744073709551615, the largest 64-bit unsigned value. Going through a
    // signed type would print it as -1, and going through a double would change its last digit to
    // 6.
    const std::vector<Case> cases = {
        {2, std::nullopt, "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n"},
        {2, 7,
         "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2, \"shuffle_seed\": 7 "
         "}\n"},
        {0, std::nullopt, "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0 }\n"},
        {18446744073709551615u, 18446744073709551615u,
         "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 18446744073709551615, "
         "\"shuffle_seed\": 18446744073709551615 }\n"},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        JsonWriter writer(sink);
        ASSERT_TRUE(writer.on_run_start(c.count, c.seed));
        EXPECT_EQ(sink.events(), written_lines({c.expected}));
    }

    // The counts 3, 4, 5 and 6 all differ, so two swapped members would show. `measured` is 0 in
    // the line though nothing here sets it, and one failed test or more makes the event "failed".
    RunTally tally;
    tally.passed = 3;
    tally.failed = 4;
    tally.ignored = 5;
    tally.filtered_out = 6;
    MemorySink sink;
    JsonWriter writer(sink);
    const IoResult<bool> verdict = writer.on_run_finish(tally);  // no elapsed: no exec_time
    ASSERT_TRUE(verdict);
    EXPECT_FALSE(*verdict);
    EXPECT_EQ(sink.events(),
              written_lines({"{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 3, "
                             "\"failed\": 4, \"ignored\": 5, \"measured\": 0, \"filtered_out\": 6 "
                             "}\n"}));
}

// Start and timeout lines put `event` before `name`, while a result line puts `name` first. The
// whole text is compared, so the order of members is part of what is fixed here.
TEST(JsonWriter, TimeoutLineHasEventBeforeName) {
    MemorySink sink;
    JsonWriter writer(sink);
    ASSERT_TRUE(writer.on_test_timeout(MAPPING_TEST));
    EXPECT_EQ(sink.events(),
              written_lines({"{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"" +
                             MAPPING_NAME + "\" }\n"}));
}

// After the event come `exec_time`, `stdout` and then `message` or `reason`, each left out when it
// has nothing to show. Output that is not empty is shown for a failed test in either setting, but
// for a passed one only when `show_output` is on.
TEST(JsonWriter, ResultLineMembers) {
    constexpr TestDescriptor IGNORED_WITH_MESSAGE{
        .name = "slow", .ignore = true, .ignore_message = "needs \"network\""};
    constexpr TestDescriptor IGNORED_PLAIN{.name = "slow", .ignore = true};
    constexpr TestDescriptor NASTY{.name = "tab\tquote\"back\\slash\x01 del\x7f"};
    // The common head of the expected lines for MAPPING_TEST; the cases with other descriptors
    // spell out the whole line.
    const std::string start = "{ \"type\": \"test\", \"name\": \"" + MAPPING_NAME + "\", ";
    struct Case {
        const char* what;
        TestDescriptor desc;
        TestResult result;
        std::optional<Duration> exec_time;
        std::string output;
        // Copied into the tally below, since that is how the writer learns of the setting.
        bool show_output;
        std::string expected;
    };
    // Times are plain decimals of a second: 1000 ms is 1 with no decimal point, 12,500,000 ns is
    // 0.0125, and 1 ns is 0.000000001, not a form with an exponent. A test over its time limit has
    // the event "failed" and is told apart by its `reason`. In the last case the byte \xff, which
    // is not valid UTF-8, comes out as the three bytes of the replacement character U+FFFD.
    const std::vector<Case> cases = {
        {"ok", MAPPING_TEST, TestResult::ok(), std::nullopt, "", false,
         start + "\"event\": \"ok\" }\n"},
        {"ok with time", MAPPING_TEST, TestResult::ok(), milliseconds(1000), "", false,
         start + "\"event\": \"ok\", \"exec_time\": 1 }\n"},
        {"ok with output, show output off", MAPPING_TEST, TestResult::ok(), nanoseconds(12'500'000),
         "printed\n", false, start + "\"event\": \"ok\", \"exec_time\": 0.0125 }\n"},
        {"ok with output, show output on", MAPPING_TEST, TestResult::ok(), std::nullopt,
         "printed\n", true, start + "\"event\": \"ok\", \"stdout\": \"printed\\n\" }\n"},
        {"ok without output, show output on", MAPPING_TEST, TestResult::ok(), std::nullopt, "",
         true, start + "\"event\": \"ok\" }\n"},
        {"failed with time and output", MAPPING_TEST, TestResult::failed(), nanoseconds(1),
         "boom\n", false,
         start + "\"event\": \"failed\", \"exec_time\": 0.000000001, \"stdout\": \"boom\\n\" }\n"},
        {"failed without output", MAPPING_TEST, TestResult::failed(), std::nullopt, "", true,
         start + "\"event\": \"failed\" }\n"},
        {"failed with message", MAPPING_TEST,
         TestResult::failed_with_message("panicked after reporting success"), milliseconds(2),
         "done\n", false,
         start +
             "\"event\": \"failed\", \"exec_time\": 0.002, \"stdout\": \"done\\n\", \"message\": "
             "\"panicked after reporting success\" }\n"},
        {"failed with message, no output", MAPPING_TEST,
         TestResult::failed_with_message("line\nbreak"), std::nullopt, "", false,
         start + "\"event\": \"failed\", \"message\": \"line\\nbreak\" }\n"},
        {"time limit exceeded", MAPPING_TEST, TestResult::time_limit_exceeded(), milliseconds(1500),
         "slow\n", false,
         start + "\"event\": \"failed\", \"exec_time\": 1.5, \"stdout\": \"slow\\n\", \"reason\": "
                 "\"time limit exceeded\" }\n"},
        {"ignored", IGNORED_PLAIN, TestResult::ignored(), std::nullopt, "", false,
         "{ \"type\": \"test\", \"name\": \"slow\", \"event\": \"ignored\" }\n"},
        {"ignored with message", IGNORED_WITH_MESSAGE, TestResult::ignored("needs \"network\""),
         std::nullopt, "", false,
         "{ \"type\": \"test\", \"name\": \"slow\", \"event\": \"ignored\", \"message\": \"needs "
         "\\\"network\\\"\" }\n"},
        {"skipped at run time: the result's reason, not the descriptor's", IGNORED_WITH_MESSAGE,
         TestResult::ignored("offline"), std::nullopt, "", false,
         "{ \"type\": \"test\", \"name\": \"slow\", \"event\": \"ignored\", \"message\": "
         "\"offline\" }\n"},
        {"escaped name and output", NASTY, TestResult::failed(), std::nullopt,
         "\x1b[31mred\x1b[0m \xff\r\n", false,
         "{ \"type\": \"test\", \"name\": \"tab\\tquote\\\"back\\\\slash\\u0001 del\\u007f\", "
         "\"event\": \"failed\", \"stdout\": \"\\u001b[31mred\\u001b[0m \xef\xbf\xbd\\r\\n\" }\n"},
    };
    for (const auto& c : cases) {
        // A new sink and writer for each case, so that the events hold the one line of that case
        // and nothing from the case before.
        MemorySink sink;
        JsonWriter writer(sink);
        RunTally tally;
        tally.show_output = c.show_output;
        ASSERT_TRUE(
            writer.on_test_result(completed(c.desc, c.result, c.exec_time, c.output), tally))
            << c.what;
        EXPECT_EQ(sink.events(), written_lines({c.expected})) << c.what;
    }
}

// What a test recorded comes last, as an object of texts in the order
// recorded; a test that recorded nothing has no such member.
TEST(JsonWriter, TheResultLineCarriesTheTestsProperties) {
    const std::string start = "{ \"type\": \"test\", \"name\": \"" + MAPPING_NAME + "\", ";
    struct Case {
        const char* what;
        TestResult result;
        std::vector<TestProperty> properties;
        std::string expected;
    };
    // Values are written as texts even when they look like numbers, so 12 stays "12" in quotes.
    // Keys are escaped as well as values: the key `q"` becomes `q\"`.
    const std::vector<Case> cases = {
        {"none", TestResult::ok(), {}, start + "\"event\": \"ok\" }\n"},
        {"two",
         TestResult::ok(),
         {{"rows", "12"}, {"source", "a.csv"}},
         start + "\"event\": \"ok\", \"properties\": { \"rows\": \"12\", \"source\": "
                 "\"a.csv\" } }\n"},
        {"escaped, after the message",
         TestResult::failed_with_message("why"),
         {{"q\"", "line\nbreak"}},
         start + "\"event\": \"failed\", \"message\": \"why\", \"properties\": { \"q\\\"\": "
                 "\"line\\nbreak\" } }\n"},
    };
    for (const Case& c : cases) {
        MemorySink sink;
        JsonWriter writer(sink);
        CompletedTest test = completed(MAPPING_TEST, c.result, std::nullopt, "");
        // Set after the record is made, because `completed` has no parameter for properties.
        test.properties = c.properties;
        ASSERT_TRUE(writer.on_test_result(test, RunTally{})) << c.what;
        EXPECT_EQ(sink.events(), written_lines({c.expected})) << c.what;
    }
}

// A test that ran more than once has its number of tries right after the
// event; its time and output are those of its last try.
TEST(JsonWriter, ARetriedTestHasItsTries) {
    // The number of tries is the number of earlier tries plus one, so 2 earlier ones give 3. With
    // no earlier try the member is left out instead of being written as 1.
    const std::string start = "{ \"type\": \"test\", \"name\": \"" + MAPPING_NAME + "\", ";
    struct Case {
        const char* what;
        TestResult last;
        std::size_t earlier_tries;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"passed on its third try", TestResult::ok(), 2,
         start + "\"event\": \"ok\", \"tries\": 3, \"exec_time\": 0.002 }\n"},
        {"failed every try", TestResult::failed(), 1,
         start + "\"event\": \"failed\", \"tries\": 2, \"exec_time\": 0.002, \"stdout\": "
                 "\"last\\n\" }\n"},
        {"passed on its first try", TestResult::ok(), 0,
         start + "\"event\": \"ok\", \"exec_time\": 0.002 }\n"},
    };
    for (const Case& c : cases) {
        // The last try has 2 ms and "last\n", the earlier ones 1 ms and "earlier\n", so a line
        // that took its time or output from the wrong try would not match.
        CompletedTest test = completed(MAPPING_TEST, c.last, milliseconds(2), "last\n");
        test.earlier_tries.assign(
            c.earlier_tries, FailedTry{TestResult::failed(), "earlier\n", milliseconds(1), {}});
        MemorySink sink;
        JsonWriter writer(sink);
        // A default tally has `show_output` off, which is why the passed cases expect no `stdout`
        // although the record has output.
        ASSERT_TRUE(writer.on_test_result(test, RunTally{})) << c.what;
        EXPECT_EQ(sink.events(), written_lines({c.expected})) << c.what;
    }
}

// A discovered line has the same members for each test: one that is not ignored still has
// `ignore_message`, as an empty text. The second argument of `on_test_listed` becomes the line's
// `type`.
TEST(JsonWriter, Listing) {
    // The backslashes of the path must come out doubled, since a single one would start an escape
    // in JSON.
    constexpr TestDescriptor WINDOWS_PATH{
        .name = "skipped",
        .ignore = true,
        .ignore_message = "not on CI",
        .source_path = "crates\\service\\tests\\github_ingest_tests.cpp",
        .start_line = 100,
        .start_col = 5,
        .end_line = 120,
        .end_col = 6,
    };
    MemorySink sink;
    JsonWriter writer(sink);
    ASSERT_TRUE(writer.on_list_start());
    ASSERT_TRUE(writer.on_test_listed(MAPPING_TEST, "test"));
    ASSERT_TRUE(writer.on_test_listed(CHANGES_TEST, "test"));
    ASSERT_TRUE(writer.on_test_listed(WINDOWS_PATH, "benchmark"));
    // No total is given; the writer adds tests and benchmarks, here 2 + 1 = 3. Ignored entries are
    // already among those and do not add to it.
    ASSERT_TRUE(writer.on_list_finish(ListTally{.tests = 2, .benchmarks = 1, .ignored = 1}));
    EXPECT_EQ(
        sink.events(),
        written_lines({
            "{ \"type\": \"suite\", \"event\": \"discovery\" }\n",
            "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"" + MAPPING_NAME +
                "\", \"ignore\": false, \"ignore_message\": \"\", \"source_path\": "
                "\"crates/service/tests/github_ingest_tests.cpp\", \"start_line\": 12, "
                "\"start_col\": 1, \"end_line\": 40, \"end_col\": 2 }\n",
            "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"" + CHANGES_NAME +
                "\", \"ignore\": false, \"ignore_message\": \"\", \"source_path\": "
                "\"crates/service/tests/github_ingest_tests.cpp\", \"start_line\": 42, "
                "\"start_col\": 1, \"end_line\": 97, \"end_col\": 2 }\n",
            "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"skipped\", "
            "\"ignore\": true, \"ignore_message\": \"not on CI\", \"source_path\": "
            "\"crates\\\\service\\\\tests\\\\github_ingest_tests.cpp\", \"start_line\": 100, "
            "\"start_col\": 5, \"end_line\": 120, \"end_col\": 6 }\n",
            "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 2, \"benchmarks\": 1, "
            "\"total\": 3, \"ignored\": 1 }\n",
        }));
}

// With nothing listed the opening and closing lines are still written, and the zero counts are
// printed instead of being left out.
TEST(JsonWriter, EmptyListing) {
    MemorySink sink;
    JsonWriter writer(sink);
    ASSERT_TRUE(writer.on_list_start());
    ASSERT_TRUE(writer.on_list_finish(ListTally{}));
    EXPECT_EQ(sink.events(), written_lines({
                                 "{ \"type\": \"suite\", \"event\": \"discovery\" }\n",
                                 "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 0, "
                                 "\"benchmarks\": 0, \"total\": 0, \"ignored\": 0 }\n",
                             }));
}

// Every line of a mixed run, read back by Python's json module: each value must
// come back as the decoded text, with the members in the written order.
TEST(JsonWriter, MixedRunParsesAsJsonLines) {
    // Mixes characters special to JSON with some that matter only in XML, such as `<`, `&` and
    // `]]>`, which must come back unchanged. The bytes \xff and \xc3 are not valid UTF-8 here:
    // \xc3 opens a two-byte sequence, but a space follows it.
    const std::string nasty_name = "quote\" lt< amp& esc\x1b del\x7f bad\xff cdata]]> tab\t";
    const std::string nasty_output = "line one\n\x1b[1mbold\x1b[0m\r\n]]> <?xml \xc3 end\\";
    // What the parser must hand back: each invalid byte replaced by U+FFFD, and the rest as it
    // was, control characters included, because the writer's escapes are undone by the parser.
    const std::string decoded_name =
        "quote\" lt< amp& esc\x1b del\x7f bad\xef\xbf\xbd cdata]]> tab\t";
    const std::string decoded_output =
        "line one\n\x1b[1mbold\x1b[0m\r\n]]> <?xml \xef\xbf\xbd end\\";
    // Has an `ignore_message` without being marked as ignored, so the listing must show `ignore`
    // as false and the message all the same. The positions not set here are expected as 0.
    const TestDescriptor nasty{.name = nasty_name,
                               .ignore_message = nasty_name,
                               .source_path = "dir\\src\xfe.cpp",
                               .start_line = 3};
    constexpr TestDescriptor IGNORED{.name = "ignored", .ignore = true, .ignore_message = "why"};

    // One writer and one sink serve both the listing and the run, so their lines form a single
    // document for the script.
    MemorySink sink;
    JsonWriter writer(sink);
    RunTally tally;
    // Turned on so that the passed test has its output in the line too.
    tally.show_output = true;
    ASSERT_TRUE(writer.on_list_start());
    ASSERT_TRUE(writer.on_test_listed(nasty, "test"));
    ASSERT_TRUE(writer.on_list_finish(ListTally{.tests = 1}));
    // The 5 is simply passed on: four results follow, and the writer does not hold the count
    // against them.
    ASSERT_TRUE(writer.on_run_start(5, 42));
    ASSERT_TRUE(writer.on_test_start(nasty));
    ASSERT_TRUE(writer.on_test_timeout(nasty));
    ASSERT_TRUE(writer.on_test_result(
        completed(nasty, TestResult::ok(), milliseconds(5), nasty_output), tally));
    ASSERT_TRUE(writer.on_test_result(
        completed(nasty, TestResult::failed_with_message(nasty_name), std::nullopt, nasty_output),
        tally));
    // An empty output leaves out `stdout` even with `show_output` on, so this line goes from
    // `exec_time` straight to `reason`.
    ASSERT_TRUE(writer.on_test_result(
        completed(nasty, TestResult::time_limit_exceeded(), milliseconds(1500), ""), tally));
    ASSERT_TRUE(writer.on_test_result(
        completed(IGNORED, TestResult::ignored("why"), std::nullopt, ""), tally));
    // Set by hand to match the four results above: one passed, two failed (the time limit counts
    // as a failure) and one ignored.
    tally.passed = 1;
    tally.failed = 2;
    tally.ignored = 1;
    // Uses all nine decimals, 1.234567891 s, so a time cut to milliseconds or microseconds would
    // be noticed.
    tally.elapsed = nanoseconds(1'234'567'891);
    ASSERT_TRUE(writer.on_run_finish(tally));

    // Splits at newline bytes and drops the empty piece after the last one. A raw newline inside a
    // text would cut its line into pieces that do not parse. The empty "line" record marks where
    // each line begins, so a member that moved to a neighbouring line shows up in the comparison.
    const std::string script =
        std::string(PYTHON_EMIT_PRELUDE) +
        "for line in open(sys.argv[1], \"rb\").read().split(b\"\\n\")[:-1]:\n"
        "    emit(\"line\", \"\")\n"
        "    for key, value in json.loads(line).items():\n"
        "        emit(key, value)\n";
    const PythonCheck check = run_python_parser(script, sink.text());
    // Stops here when the parser refused the document and prints its error with the text, since
    // comparing the fields would then say little.
    ASSERT_TRUE(check.passed) << check.errors << sink.text();
    // The records come in the order of the members, because `json.loads` keeps that order in the
    // dict it returns. Texts arrive decoded, while numbers and booleans arrive as JSON, so false
    // is the text "false" and 5 the text "5".
    const std::vector<ParsedField> expected = {
        {"line", ""},
        {"type", "suite"},
        {"event", "discovery"},
        {"line", ""},
        {"type", "test"},
        {"event", "discovered"},
        {"name", decoded_name},
        {"ignore", "false"},
        {"ignore_message", decoded_name},
        {"source_path", "dir\\src\xef\xbf\xbd.cpp"},
        {"start_line", "3"},
        {"start_col", "0"},
        {"end_line", "0"},
        {"end_col", "0"},
        {"line", ""},
        {"type", "suite"},
        {"event", "completed"},
        {"tests", "1"},
        {"benchmarks", "0"},
        {"total", "1"},
        {"ignored", "0"},
        {"line", ""},
        {"type", "suite"},
        {"event", "started"},
        {"test_count", "5"},
        {"shuffle_seed", "42"},
        {"line", ""},
        {"type", "test"},
        {"event", "started"},
        {"name", decoded_name},
        {"line", ""},
        {"type", "test"},
        {"event", "timeout"},
        {"name", decoded_name},
        {"line", ""},
        {"type", "test"},
        {"name", decoded_name},
        {"event", "ok"},
        {"exec_time", "0.005"},
        {"stdout", decoded_output},
        {"line", ""},
        {"type", "test"},
        {"name", decoded_name},
        {"event", "failed"},
        {"stdout", decoded_output},
        {"message", decoded_name},
        {"line", ""},
        {"type", "test"},
        {"name", decoded_name},
        {"event", "failed"},
        {"exec_time", "1.5"},
        {"reason", "time limit exceeded"},
        {"line", ""},
        {"type", "test"},
        {"name", "ignored"},
        {"event", "ignored"},
        {"message", "why"},
        {"line", ""},
        {"type", "suite"},
        {"event", "failed"},
        {"passed", "1"},
        {"failed", "2"},
        {"ignored", "1"},
        {"measured", "0"},
        {"filtered_out", "0"},
        {"exec_time", "1.234567891"},
    };
    EXPECT_EQ(check.fields, expected);
}

// Without this, a script that accepted any input would let the mixed run's check pass for nothing.
TEST(JsonWriter, BrokenJsonIsRejectedByTheChecker) {
    // The checker itself must fail on a line a JSON parser refuses.
    const std::string script =
        std::string(PYTHON_EMIT_PRELUDE) +
        "for line in open(sys.argv[1], \"rb\").read().split(b\"\\n\")[:-1]:\n"
        "    json.loads(line)\n";
    // The sound line goes first: it shows that the script and the interpreter work, so the two
    // refusals below come from the bytes in the text.
    EXPECT_TRUE(run_python_parser(script, "{ \"a\": \"x\" }\n").passed);
    // Python's parser refuses a raw control character inside a string, so a writer that left ESC
    // unescaped would be found out.
    EXPECT_FALSE(run_python_parser(script, "{ \"a\": \"\x1b\" }\n").passed);
    // The script reads bytes, so `json.loads` has to decode them as UTF-8 first and fails on \xff.
    // This is what makes the mixed run a check of the replacement of invalid bytes too.
    EXPECT_FALSE(run_python_parser(script, "{ \"a\": \"\xff\" }\n").passed);
}

}  // namespace
}  // namespace test_runner
