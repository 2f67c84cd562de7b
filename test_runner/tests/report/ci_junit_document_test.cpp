// The JUnit document for CI: each kind of test case, and the document around
// them.
#include "report/ci_junit_document.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/sinks.hpp"

namespace test_runner {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Handed to the writer as the program's name. It comes back as the name of the testsuite and as
// the classname of a test without `::` in its name. The expected texts below spell it out, so a
// change here needs the same change there.
constexpr std::string_view PROGRAM = "word_count_tests";

// A run of the given tests through the writer: the document it wrote. The run
// selected the given number of tests, all of them when none is given.
std::string document_of(const std::vector<CompletedTest>& tests, Duration elapsed,
                        std::optional<std::uint64_t> selected = std::nullopt) {
    MemorySink sink;
    CiJunitDocument writer(sink, std::string(PROGRAM));
    RunTally tally;
    // The selected number is separate from the size of the list so that a caller can play a run
    // that selected 20 tests and reported only three.
    tally.total = selected.value_or(tests.size());
    // The start announces the tests that will be reported, not the selected number, which reaches
    // the writer through the tally alone.
    EXPECT_TRUE(writer.on_run_start(tests.size(), std::nullopt));
    for (const CompletedTest& test : tests) {
        EXPECT_TRUE(writer.on_test_start(test.desc));
        // The tally passed here does not yet count this test: its own failure is added only after
        // the call.
        EXPECT_TRUE(writer.on_test_result(test, tally));
        if (test.result.counts_as_failed())
            ++tally.failed;
    }
    // Nothing is written before the run ends.
    EXPECT_EQ(sink.text(), "");
    // The elapsed time is set last, since only the finish call needs it; that call also writes the
    // whole document.
    tally.elapsed = elapsed;
    const IoResult<bool> verdict = writer.on_run_finish(tally);
    EXPECT_TRUE(verdict.has_value());
    // The finish returns two things: whether the writing worked, and inside it a verdict that is
    // true when no test counted as failed.
    EXPECT_EQ(verdict.value(), tally.failed == 0);
    return sink.text();
}

// The plain record that the other builders start from. It holds no raised failure, properties or
// earlier tries, so a failed result built with it alone gives the bare failure element or the
// runner's own message.
CompletedTest completed(std::string_view name, TestResult result, Duration time,
                        std::string output = "") {
    CompletedTest test{TestDescriptor{.name = name}, std::move(result), std::nullopt,
                       std::move(output)};
    test.measured_time = time;
    return test;
}

// The way a failing test leaves its record: what it printed, then the printed
// failure (an empty line, the text, the note), and the failure on its own.
CompletedTest failed(std::string_view name, std::string printed, std::string message,
                     std::string text) {
    // The printed text is copied and not moved, because its size is still needed for the raised
    // failure below.
    CompletedTest test = completed(name, TestResult::failed(), milliseconds(3), printed);
    // With `first\n` printed and `not yet\nmore\n` as the text, the output becomes `first\n`, an
    // empty line, the two lines of the text and the note. The text must be appended here, before
    // the next statement moves it away.
    test.output += "\n" + text + "note: run with `TEST_RUNNER_BACKTRACE=1` ...\n";
    // The last value is the length of what the test printed itself, 10 for `splitting\n`. It marks
    // where the printed failure begins in the output, which the document leaves out of system-out
    // because the failure element already holds the text.
    test.raised = RaisedFailure{std::move(message), std::move(text), printed.size()};
    return test;
}

// An ignored test's record: the reason is its result's (the declared one, or
// a skip's at run time), whatever its descriptor holds.
// A test that printed, failed two checks and printed again, and so failed.
CompletedTest failed_checks(std::string_view name) {
    // Both check reports end in a line break, so they can be joined, or taken out of the output,
    // as whole lines.
    const std::string first =
        "check failed at words.cpp:12:5:\nassertion `left == right` failed\n  left: 1\n right: "
        "2\n";
    const std::string second = "check failed at words.cpp:14:5:\nassertion failed: words.empty()\n";
    // The printed part mixes the test's own lines with the checks' lines: counting, first check,
    // half way, second check. The matching row expects only `counting` and `half way` in
    // system-out.
    CompletedTest test =
        failed(name, "counting\n" + first + "half way\n" + second, "2 checks failed",
               "thread 'words::counts' (3) panicked at words.cpp:12:5:\n"
               "2 checks failed\n");
    // Holds the checks' lines alone, in the order they were printed, without the `half way` that
    // stands between them in the output. The document puts them in front of the final failure,
    // with an empty line between.
    test.raised->checks = first + second;
    return test;
}

CompletedTest ignored(std::string_view name, std::optional<std::string> reason) {
    // An ignored test did not run, so its time is zero and both rows expect 0.000.
    CompletedTest test = completed(name, TestResult::ignored(std::move(reason)), Duration::zero());
    // The descriptor's reason differs from the result's on purpose: a document that took it from
    // the descriptor would show `declared`, and both rows would fail.
    test.desc.ignore_message = "declared";
    return test;
}

// A record and the exact lines it must become inside the testsuite. The lines are compared as part
// of a whole document, so indentation and line breaks count, and they must end with a line break
// for rows to be joined.
struct CaseRow {
    const char* what;
    CompletedTest test;
    std::string lines;
};

// The whole text of a raised failure: the thread line, the message and a backtrace. Its row
// expects all of it in the body of the failure element, but only the message's first line in the
// attribute.
const std::string BACKTRACE_FAILURE =
    "thread 'words::splits' (3) panicked at words.cpp:55:5:\n"
    "assertion `left == right` failed: a tab separates words\n"
    "  left: 1\n"
    " right: 2\n"
    "stack backtrace:\n"
    "   0: splits_at_tabs()\n"
    "             at ./words.cpp:55\n";

// The record with the properties that its test recorded.
CompletedTest with_properties(CompletedTest test, std::vector<TestProperty> properties) {
    test.properties = std::move(properties);
    return test;
}

// The record of a test whose earlier tries failed as the given ones did.
CompletedTest after_tries(CompletedTest last, const std::vector<CompletedTest>& earlier) {
    // Keeps the order given, so the first element is the first try. The last record keeps its own
    // time and the document adds them up: 2 ms for the pass and 3 ms for the failed try give
    // 0.005.
    for (const CompletedTest& one : earlier)
        last.earlier_tries.push_back({one.result, one.output, one.measured_time, one.raised});
    return last;
}

// Serves three tests: one takes the rows singly, one joins them all into a document, and one picks
// the first row of each of three statuses. A row added here therefore joins the first two without
// further change.
std::vector<CaseRow> case_rows() {
    std::vector<CaseRow> rows = {
        {"a pass outside any suite: the program's name is the class name",
         completed("counts_a_book", TestResult::ok(), microseconds(12'345)),
         "    <testcase classname=\"word_count_tests\" name=\"counts_a_book\" time=\"0.012\"/>\n"},
        {"a pass in a nested suite: the class name ends at the last ::",
         completed("text::words::counts", TestResult::ok(), milliseconds(1'500)),
         "    <testcase classname=\"text::words\" name=\"counts\" time=\"1.500\"/>\n"},
        {"a pass that printed: its output, whatever the console shows",
         completed("words::prints", TestResult::ok(), Duration::zero(), "one\ntwo\n"),
         "    <testcase classname=\"words\" name=\"prints\" time=\"0.000\">\n"
         "      <system-out>one\ntwo\n</system-out>\n"
         "    </testcase>\n"},
        {"a failure: the message's first line, the text with its backtrace, and what the test "
         "printed before it without the printed failure",
         failed("words::splits", "splitting\n",
                "assertion `left == right` failed: a tab separates words\n  left: 1\n right: 2",
                BACKTRACE_FAILURE),
         "    <testcase classname=\"words\" name=\"splits\" time=\"0.003\">\n"
         "      <failure message=\"assertion `left == right` failed: a tab separates words\" "
         "type=\"assert\">thread 'words::splits' (3) panicked at words.cpp:55:5:\n"
         "assertion `left == right` failed: a tab separates words\n"
         "  left: 1\n"
         " right: 2\n"
         "stack backtrace:\n"
         "   0: splits_at_tabs()\n"
         "             at ./words.cpp:55\n"
         "</failure>\n"
         "      <system-out>splitting\n</system-out>\n"
         "    </testcase>\n"},
        {"a failure by failed checks: each check's lines, then the final failure, as the console "
         "shows them; what the test printed itself without the checks' lines",
         failed_checks("words::counts"),
         "    <testcase classname=\"words\" name=\"counts\" time=\"0.003\">\n"
         "      <failure message=\"2 checks failed\" type=\"assert\">"
         "check failed at words.cpp:12:5:\n"
         "assertion `left == right` failed\n"
         "  left: 1\n"
         " right: 2\n"
         "check failed at words.cpp:14:5:\n"
         "assertion failed: words.empty()\n"
         "\n"
         "thread 'words::counts' (3) panicked at words.cpp:12:5:\n"
         "2 checks failed\n"
         "</failure>\n"
         "      <system-out>counting\nhalf way\n</system-out>\n"
         "    </testcase>\n"},
        {"a failure of a test that printed nothing: no system-out",
         failed("words::empty", "", "no words",
                "thread 'words::empty' (4) panicked at a:1:1:\n"
                "no words\n"),
         "    <testcase classname=\"words\" name=\"empty\" time=\"0.003\">\n"
         "      <failure message=\"no words\" type=\"assert\">thread 'words::empty' (4) panicked "
         "at a:1:1:\nno words\n</failure>\n"
         "    </testcase>\n"},
        {"a failure that the record holds no raised failure of: a bare failure element, and the "
         "output whole",
         completed("s::failing", TestResult::failed(), milliseconds(1),
                   "\nthread 's::failing' failed\n"),
         "    <testcase classname=\"s\" name=\"failing\" time=\"0.001\">\n"
         "      <failure type=\"assert\"/>\n"
         "      <system-out>\nthread 's::failing' failed\n</system-out>\n"
         "    </testcase>\n"},
        {"the runner's own failure: its message, and the output whole",
         completed("words::must_fail",
                   TestResult::failed_with_message("test did not fail as expected"),
                   milliseconds(2), "ran to the end\n"),
         "    <testcase classname=\"words\" name=\"must_fail\" time=\"0.002\">\n"
         "      <failure message=\"test did not fail as expected\" type=\"assert\">test did not "
         "fail as expected\n</failure>\n"
         "      <system-out>ran to the end\n</system-out>\n"
         "    </testcase>\n"},
        {"a time limit exceeded",
         completed("words::slow", TestResult::time_limit_exceeded(), milliseconds(1'250)),
         "    <testcase classname=\"words\" name=\"slow\" time=\"1.250\">\n"
         "      <failure message=\"time limit exceeded\" type=\"timeout\"/>\n"
         "    </testcase>\n"},
        {"an ignored test without a reason", ignored("words::later", std::nullopt),
         "    <testcase classname=\"words\" name=\"later\" time=\"0.000\">\n"
         "      <skipped/>\n"
         "    </testcase>\n"},
        {"an ignored test with a reason", ignored("online", "needs network"),
         "    <testcase classname=\"word_count_tests\" name=\"online\" time=\"0.000\">\n"
         "      <skipped message=\"needs network\"/>\n"
         "    </testcase>\n"},
        {"XML's special characters, forbidden characters and invalid UTF-8 in names, messages "
         "and output",
         failed("a<b>::\"q\" & \x01z\xff", "]]> <? &\r\n\x1b[31m",
                "bad <&> \"message\"\x7f\nsecond line", "bad <&>\n"),
         "    <testcase classname=\"a&lt;b&gt;\" name=\"&quot;q&quot; &amp; \\u0001z\xef\xbf\xbd\" "
         "time=\"0.003\">\n"
         "      <failure message=\"bad &lt;&amp;&gt; &quot;message&quot;\x7f\" type=\"assert\">"
         "bad &lt;&amp;&gt;\n</failure>\n"
         "      <system-out>]]&gt; &lt;? &amp;&#xD;\n\\u001b[31m</system-out>\n"
         "    </testcase>\n"},
        {"a pass on the second try: a flaky failure with the first try's failure and output, "
         "the time of both tries",
         after_tries(completed("words::flaky", TestResult::ok(), milliseconds(2), "second\n"),
                     {failed("words::flaky", "first\n", "not yet\nmore", "not yet\nmore\n")}),
         "    <testcase classname=\"words\" name=\"flaky\" time=\"0.005\">\n"
         "      <flakyFailure message=\"not yet\" type=\"assert\">\n"
         "        <stackTrace>not yet\nmore\n</stackTrace>\n"
         "        <system-out>first\n</system-out>\n"
         "      </flakyFailure>\n"
         "      <system-out>second\n</system-out>\n"
         "    </testcase>\n"},
        {"a failure on every try: the last one's failure, the earlier ones as reruns in order, "
         "one of them bare",
         after_tries(
             failed("words::broken", "", "third", "third\n"),
             {failed("words::broken", "", "first", "first\n"),
              completed("words::broken", TestResult::time_limit_exceeded(), milliseconds(1))}),
         "    <testcase classname=\"words\" name=\"broken\" time=\"0.007\">\n"
         "      <failure message=\"third\" type=\"assert\">third\n</failure>\n"
         "      <rerunFailure message=\"first\" type=\"assert\">\n"
         "        <stackTrace>first\n</stackTrace>\n"
         "      </rerunFailure>\n"
         "      <rerunFailure message=\"time limit exceeded\" type=\"timeout\"/>\n"
         "    </testcase>\n"},
        {"a pass with properties: no longer an empty element, the properties in the order "
         "recorded",
         with_properties(completed("words::imports", TestResult::ok(), milliseconds(1)),
                         {{"rows", "12"}, {"source", "words.csv"}}),
         "    <testcase classname=\"words\" name=\"imports\" time=\"0.001\">\n"
         "      <properties>\n"
         "        <property name=\"rows\" value=\"12\"/>\n"
         "        <property name=\"source\" value=\"words.csv\"/>\n"
         "      </properties>\n"
         "    </testcase>\n"},
        {"a failure with properties: the properties first, their special characters escaped",
         with_properties(failed("words::empty", "", "no words", "no words\n"),
                         {{"a<b>", "\"q\" & \n"}}),
         "    <testcase classname=\"words\" name=\"empty\" time=\"0.003\">\n"
         "      <properties>\n"
         "        <property name=\"a&lt;b&gt;\" value=\"&quot;q&quot; &amp; &#xA;\"/>\n"
         "      </properties>\n"
         "      <failure message=\"no words\" type=\"assert\">no words\n</failure>\n"
         "    </testcase>\n"},
    };
    return rows;
}

// Wraps finished test case lines in the rest of the document. The testsuite gets a separate
// closing tag here, so this does not fit a run without tests, whose testsuite closes itself.
std::string document_around(const std::string& cases, int tests, int failures, int skipped,
                            std::string_view run_time = "0.000") {
    // Both outer elements carry the same three counts, so they are built once; the skipped count
    // stands on the testsuite alone. Errors are expected to be 0 throughout, as even an exceeded
    // time limit is reported as a failure.
    const std::string counts = " tests=\"" + std::to_string(tests) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"0\"";
    const std::string time = " time=\"" + std::string(run_time) + "\">\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + counts + time +
           "  <testsuite name=\"word_count_tests\"" + counts + " skipped=\"" +
           std::to_string(skipped) + "\"" + time + cases + "  </testsuite>\n</testsuites>\n";
}

TEST(CiJunitDocument, EachKindOfTestCase) {
    // Each row gets a writer of its own and a run time of zero. The document's time must then be
    // 0.000 even around a case of 1.500, which shows that it is taken from the tally and not
    // summed from the cases.
    for (const CaseRow& row : case_rows()) {
        // The expected counts are worked out from the record, so a new row needs no numbers of its
        // own.
        const bool failing = row.test.result.counts_as_failed();
        const bool skipped = row.test.result.status == TestStatus::ignored;
        EXPECT_EQ(document_of({row.test}, Duration::zero()),
                  document_around(row.lines, 1, failing ? 1 : 0, skipped ? 1 : 0))
            << row.what;
    }
}

TEST(CiJunitDocument, TheDocumentCountsItsTestCasesInTheOrderOfTheirResults) {
    const std::vector<CaseRow> rows = case_rows();
    std::vector<CompletedTest> tests;
    std::string cases;
    int failures = 0;
    int skipped = 0;
    // Builds the records and the expected lines in step, so the document matches only if the
    // writer keeps the order in which the results came.
    for (const CaseRow& row : rows) {
        tests.push_back(row.test);
        cases += row.lines;
        failures += row.test.result.counts_as_failed() ? 1 : 0;
        skipped += row.test.result.status == TestStatus::ignored ? 1 : 0;
    }
    // The run's time is the suite's and the document's.
    EXPECT_EQ(document_of(tests, microseconds(4'321'000)),
              document_around(cases, static_cast<int>(rows.size()), failures, skipped, "4.321"));
}

// A run that ended early (--fail-fast) selected more tests than it reported:
// the counts are those of the test cases in the document, not the run's.
TEST(CiJunitDocument, ARunEndedEarlyCountsTheTestCasesItReported) {
    const std::vector<CaseRow> rows = case_rows();
    const auto first_with = [&rows](TestStatus status) {
        // Returns a copy of the first matching row. The iterator is dereferenced directly, so
        // case_rows must keep at least one row for each status asked for below.
        return *std::find_if(rows.begin(), rows.end(), [status](const CaseRow& row) {
            return row.test.result.status == status;
        });
    };
    const CaseRow passed = first_with(TestStatus::ok);
    const CaseRow skipped = first_with(TestStatus::ignored);
    const CaseRow failed = first_with(TestStatus::failed);
    // The tally says 20 tests were selected, yet the counts must be 3 tests, 1 failure and 1
    // skipped. A count taken from the tally's total would read 20.
    EXPECT_EQ(document_of({passed.test, skipped.test, failed.test}, milliseconds(2), 20),
              document_around(passed.lines + skipped.lines + failed.lines, 3, 1, 1, "0.002"));
}

TEST(CiJunitDocument, ARunWithoutTestsIsAnEmptySuite) {
    // With no test cases the testsuite is a single element that closes itself, while testsuites
    // still opens and closes around it. The run's time appears on both all the same.
    EXPECT_EQ(document_of({}, milliseconds(1)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites tests=\"0\" failures=\"0\" errors=\"0\" time=\"0.001\">\n"
              "  <testsuite name=\"word_count_tests\" tests=\"0\" failures=\"0\" errors=\"0\" "
              "skipped=\"0\" time=\"0.001\"/>\n"
              "</testsuites>\n");
}

}  // namespace
}  // namespace test_runner
