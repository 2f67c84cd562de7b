// The junit report: the document written at run end, piece by piece.
#include "report/junit_format_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/sinks.hpp"
#include "external_parser.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Both shared descriptors are integration tests with names free of XML's special characters, so
// expected text can be built by plain joining.
constexpr TestDescriptor MAPPING_TEST{
    .name = "github_ingest_mapping_skips_invalid_rows_and_emits_warnings",
    .test_type = TestType::integration,
};
constexpr TestDescriptor CHANGES_TEST{
    .name = "github_ingest_tests_computes_new_changed_and_removed_recipients",
    .test_type = TestType::integration,
};

const std::string DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The suite's own system-out and system-err stay empty whatever the tests printed, since a test's
// output goes inside its testcase.
const std::string TAIL = "<system-out/><system-err/></testsuite></testsuites>\n";

// The counts come from the tally, not from the testcases written: an ignored test counts in both
// tests and skipped but gets no testcase. The blank before the closing bracket matters, because
// documents are compared exactly.
std::string suite_head(int failures, int tests, int skipped) {
    return "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" "
           "failures=\"" +
           std::to_string(failures) + "\" tests=\"" + std::to_string(tests) + "\" skipped=\"" +
           std::to_string(skipped) + "\" >";
}

// The default time is what a result without a measured time gives. The name goes in unescaped, so
// this suits only names with no special characters.
std::string ok_case(std::string_view name, std::string_view time = "0") {
    return "<testcase classname=\"integration\" name=\"" + std::string(name) + "\" time=\"" +
           std::string(time) + "\"/>";
}

// Drives a whole run and returns the verdict; the sink holds the document.
IoResult<bool> run(JunitFormatWriter& writer, const std::vector<CompletedTest>& tests,
                   RunTally tally) {
    TEST_RUNNER_TRY(writer.on_run_start(tally.total, std::nullopt));
    for (const auto& test : tests) {
        TEST_RUNNER_TRY(writer.on_test_start(test.desc));
        // Reported for each test, even those that finish in time, so the exact comparisons also
        // show that this event adds nothing to the document.
        TEST_RUNNER_TRY(writer.on_test_timeout(test.desc));
        TEST_RUNNER_TRY(writer.on_test_result(test, tally));
    }
    return writer.on_run_finish(tally);
}

RunTally tally_of(const std::vector<CompletedTest>& tests, bool show_output = false) {
    RunTally tally;
    tally.total = tests.size();
    tally.show_output = show_output;
    for (const auto& test : tests) {
        if (test.result.status == TestStatus::ok)
            ++tally.passed;
        // Asks the result instead of comparing one status, since exceeding the time limit counts
        // as a failure too: a lone timed-out test is expected with failures at 1.
        if (test.result.counts_as_failed())
            ++tally.failed;
        if (test.result.status == TestStatus::ignored)
            ++tally.ignored;
    }
    tally.elapsed = milliseconds(4);
    return tally;
}

// The events of a sink that received every piece as one write and a flush.
std::vector<std::string> written_pieces(const std::vector<std::string>& pieces) {
    std::vector<std::string> events;
    for (const auto& piece : pieces) {
        events.push_back(piece);
        // A flush is an event of its own in the sink, so comparing the lists also checks that each
        // piece was flushed before the next was written.
        events.emplace_back("<flush>");
    }
    return events;
}

TEST(JunitFormatWriter, BothPassPieceByPiece) {
    MemorySink sink;
    JunitFormatWriter writer(sink);
    const std::vector<CompletedTest> tests = {
        {CHANGES_TEST, TestResult::ok(), std::nullopt, ""},
        {MAPPING_TEST, TestResult::ok(), std::nullopt, ""},
    };
    RunTally tally = tally_of(tests);
    ASSERT_TRUE(writer.on_run_start(2, 7));
    ASSERT_TRUE(writer.on_test_start(MAPPING_TEST));
    ASSERT_TRUE(writer.on_test_timeout(MAPPING_TEST));
    // The results arrive with CHANGES_TEST first, and the testcases must keep that order.
    for (const auto& test : tests) {
        ASSERT_TRUE(writer.on_test_result(test, tally));
    }
    // Only the declaration until the run ends.
    EXPECT_EQ(sink.events(), written_pieces({DECLARATION}));
    const IoResult<bool> verdict = writer.on_run_finish(tally);
    ASSERT_TRUE(verdict);
    EXPECT_TRUE(*verdict);
    // A passing case takes two writes, the open tag up to its time and then the closing />. The
    // declaration heads the list again because the sink still holds the events from before the
    // run's end.
    EXPECT_EQ(sink.events(),
              written_pieces({
                  DECLARATION,
                  "<testsuites>",
                  "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" "
                  "tests=\"2\" skipped=\"0\" >",
                  "<testcase classname=\"integration\" name=\"" + std::string(CHANGES_TEST.name) +
                      "\" time=\"0\"",
                  "/>",
                  "<testcase classname=\"integration\" name=\"" + std::string(MAPPING_TEST.name) +
                      "\" time=\"0\"",
                  "/>",
                  "<system-out/>",
                  "<system-err/>",
                  "</testsuite>",
                  "</testsuites>",
                  "\n",
              }));
}

TEST(JunitFormatWriter, WholeDocuments) {
    // The ignore_message must not turn up in the document; an ignored test shows only in the
    // counts.
    constexpr TestDescriptor IGNORED{
        .name = "later", .ignore = true, .ignore_message = "x", .test_type = TestType::integration};
    const std::string mapping(MAPPING_TEST.name);
    const std::string changes(CHANGES_TEST.name);
    struct Case {
        const char* what;
        std::vector<CompletedTest> tests;
        // Matters for passed tests only: a failed test's output is written either way, and a test
        // over its time limit has its output left out even when this is true.
        bool show_output;
        std::string expected;
    };
    // Output becomes one CDATA section per line, joined by &#xA; so that the document stays on one
    // line. The text "\nthread panicked\nnote\n" has three line breaks and so four sections, the
    // first and last empty. A ]]> would end a section early, so it is cut after ]], and <? is cut
    // between its two characters: ]]><?pi?> comes out as sections holding ]], >< and ?pi?>. Times
    // are seconds without trailing zeros, so 12,500,000 ns gives 0.0125.
    const std::vector<Case> cases = {
        {"report time",
         {{MAPPING_TEST, TestResult::ok(), nanoseconds(12'500'000), ""},
          {CHANGES_TEST, TestResult::ok(), seconds(1), ""}},
         false,
         DECLARATION + suite_head(0, 2, 0) + ok_case(mapping, "0.0125") + ok_case(changes, "1") +
             TAIL},
        {"failure with output",
         {{MAPPING_TEST, TestResult::ok(), std::nullopt, "quiet\n"},
          {CHANGES_TEST, TestResult::failed(), milliseconds(3), "\nthread panicked\nnote\n"}},
         false,
         DECLARATION + suite_head(1, 2, 0) + ok_case(mapping) +
             "<testcase classname=\"integration\" name=\"" + changes +
             "\" time=\"0.003\"><failure type=\"assert\"/><system-out><![CDATA[]]>&#xA;<![CDATA["
             "thread panicked]]>&#xA;<![CDATA[note]]>&#xA;<![CDATA[]]></system-out></testcase>" +
             TAIL},
        {"failure without output",
         {{CHANGES_TEST, TestResult::failed(), std::nullopt, ""}},
         true,
         DECLARATION + suite_head(1, 1, 0) + "<testcase classname=\"integration\" name=\"" +
             changes + "\" time=\"0\"><failure type=\"assert\"/></testcase>" + TAIL},
        {"failed with message",
         {{CHANGES_TEST, TestResult::failed_with_message("panicked after reporting success"),
           std::nullopt, "done"}},
         false,
         DECLARATION + suite_head(1, 1, 0) + "<testcase classname=\"integration\" name=\"" +
             changes +
             "\" time=\"0\"><failure message=\"panicked after reporting success\" "
             "type=\"assert\"/><system-out><![CDATA[done]]></system-out></testcase>" +
             TAIL},
        {"failed with a message that needs escaping",
         {{CHANGES_TEST, TestResult::failed_with_message("a < b && \"c\"\nnext"), std::nullopt,
           ""}},
         false,
         DECLARATION + suite_head(1, 1, 0) + "<testcase classname=\"integration\" name=\"" +
             changes +
             "\" time=\"0\"><failure message=\"a &lt; b &amp;&amp; &quot;c&quot;&#xA;next\" "
             "type=\"assert\"/></testcase>" +
             TAIL},
        {"time limit exceeded never shows output",
         {{MAPPING_TEST, TestResult::time_limit_exceeded(), milliseconds(1500), "printed\n"}},
         true,
         DECLARATION + suite_head(1, 1, 0) + "<testcase classname=\"integration\" name=\"" +
             mapping + "\" time=\"1.5\"><failure type=\"timeout\"/></testcase>" + TAIL},
        {"ignored raises skipped",
         {{IGNORED, TestResult::ignored(), std::nullopt, ""},
          {MAPPING_TEST, TestResult::ok(), std::nullopt, ""}},
         false,
         DECLARATION + suite_head(0, 2, 1) + ok_case(mapping) + TAIL},
        {"show output with ok output",
         {{MAPPING_TEST, TestResult::ok(), std::nullopt, "x\n"},
          {CHANGES_TEST, TestResult::ok(), std::nullopt, ""}},
         true,
         DECLARATION + suite_head(0, 2, 0) + "<testcase classname=\"integration\" name=\"" +
             mapping +
             "\" time=\"0\"><system-out><![CDATA[x]]>&#xA;<![CDATA[]]></system-out></testcase>" +
             ok_case(changes) + TAIL},
        {"output with CDATA end and processing instruction",
         {{MAPPING_TEST, TestResult::failed(), std::nullopt, "]]><?pi?>"}},
         false,
         DECLARATION + suite_head(1, 1, 0) + "<testcase classname=\"integration\" name=\"" +
             mapping +
             "\" time=\"0\"><failure type=\"assert\"/><system-out><![CDATA[]]]]><![CDATA[><]]><!["
             "CDATA[?pi?>]]></system-out></testcase>" +
             TAIL},
        {"no tests", {}, false, DECLARATION + suite_head(0, 0, 0) + TAIL},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        JunitFormatWriter writer(sink);
        const RunTally tally = tally_of(c.tests, c.show_output);
        const IoResult<bool> verdict = run(writer, c.tests, tally);
        ASSERT_TRUE(verdict) << c.what;
        // The verdict is true when nothing failed, so a run with ignored tests, or with no tests,
        // still succeeds.
        EXPECT_EQ(*verdict, tally.failed == 0) << c.what;
        EXPECT_EQ(sink.text(), c.expected) << c.what;
    }
}

TEST(JunitFormatWriter, ClassNamesByKindOfTest) {
    struct Case {
        std::string name;
        TestType type;
        std::string class_name;
        std::string test_name;
    };
    // Unit names split at the last ::, so a::b::c::check gives class a::b::c and name check;
    // without :: the class is crate, and a leading :: alone leaves it empty. Documentation names
    // split at " - " only when it occurs exactly once, and both halves lose surrounding white
    // space, Unicode's included. Otherwise, as with a - b - c, the class is unknown and the name
    // stays whole. Integration names are not split at all. Escaping applies to the class as well
    // as the name.
    const std::vector<Case> cases = {
        {"github_ingest_check", TestType::integration, "integration", "github_ingest_check"},
        {"mod::inner::check", TestType::integration, "integration", "mod::inner::check"},
        {"check", TestType::unit, "crate", "check"},
        {"mod::check", TestType::unit, "mod", "check"},
        {"a::b::c::check", TestType::unit, "a::b::c", "check"},
        {"::check", TestType::unit, "", "check"},
        {"mod::", TestType::unit, "mod", ""},
        {"src/lib.rs - parse (line 12)", TestType::documentation, "src/lib.rs", "parse (line 12)"},
        {"  src/lib.rs   -   parse\t", TestType::documentation, "src/lib.rs", "parse"},
        {"\xe3\x80\x80src/lib.rs\xc2\xa0 - parse\xe2\x80\xa8", TestType::documentation,
         "src/lib.rs", "parse"},
        {"src/lib.rs-parse", TestType::documentation, "unknown", "src/lib.rs-parse"},
        {"a - b - c", TestType::documentation, "unknown", "a - b - c"},
        {"mod::check", TestType::unknown, "unknown", "mod::check"},
        {"a<b>&\"c\"", TestType::unit, "crate", "a&lt;b&gt;&amp;&quot;c&quot;"},
        {"x<y>::t", TestType::unit, "x&lt;y&gt;", "t"},
    };
    for (const auto& c : cases) {
        MemorySink sink;
        JunitFormatWriter writer(sink);
        const TestDescriptor desc{.name = c.name, .test_type = c.type};
        const std::vector<CompletedTest> tests = {{desc, TestResult::ok(), std::nullopt, ""}};
        ASSERT_TRUE(run(writer, tests, tally_of(tests))) << c.name;
        EXPECT_EQ(sink.text(), DECLARATION + suite_head(0, 1, 0) + "<testcase classname=\"" +
                                   c.class_name + "\" name=\"" + c.test_name + "\" time=\"0\"/>" +
                                   TAIL)
            << c.name;
    }
}

TEST(JunitFormatWriter, KeepsOwnCopiesOfWhatItIsGiven) {
    MemorySink sink;
    JunitFormatWriter writer(sink);
    ASSERT_TRUE(writer.on_run_start(1, std::nullopt));
    RunTally tally;
    tally.total = 1;
    tally.failed = 1;
    {
        // The strings end with this block, before the document is written, and are first
        // overwritten at the same length. A writer that kept views of them would have no valid
        // text to read in on_run_finish.
        std::string name = "temporary";
        CompletedTest test{{.name = name, .test_type = TestType::integration},
                           TestResult::failed(),
                           std::nullopt,
                           "gone"};
        ASSERT_TRUE(writer.on_test_result(test, tally));
        name.assign(name.size(), 'X');
        test.output.assign(test.output.size(), 'X');
    }
    ASSERT_TRUE(writer.on_run_finish(tally));
    EXPECT_EQ(sink.text(), DECLARATION + suite_head(1, 1, 0) +
                               "<testcase classname=\"integration\" name=\"temporary\" "
                               "time=\"0\"><failure type=\"assert\"/><system-out><![CDATA["
                               "gone]]></system-out></testcase>" +
                               TAIL);
}

TEST(JunitFormatWriter, EmptiesItsListWhenItWrites) {
    MemorySink sink;
    JunitFormatWriter writer(sink);
    const std::vector<CompletedTest> tests = {{MAPPING_TEST, TestResult::ok(), std::nullopt, ""}};
    const RunTally tally = tally_of(tests);
    ASSERT_TRUE(run(writer, tests, tally));
    // A second summary finds no test cases left.
    const std::size_t before = sink.text().size();
    ASSERT_TRUE(writer.on_run_finish(tally));
    // The declaration is absent because on_run_start writes it and is not called again. The tests
    // count is still 1, since it comes from the tally and not from the emptied list.
    EXPECT_EQ(sink.text().substr(before), suite_head(0, 1, 0) + TAIL);
}

TEST(JunitFormatWriter, ListingWritesNothing) {
    MemorySink sink;
    JunitFormatWriter writer(sink);
    ASSERT_TRUE(writer.on_list_start());
    ASSERT_TRUE(writer.on_test_listed(MAPPING_TEST, "test"));
    ASSERT_TRUE(writer.on_list_finish(ListTally{.tests = 1}));
    EXPECT_TRUE(sink.events().empty());
}

// A realistic mixed run with hostile names and output, read back by Python's
// XML parser: the document must be well formed, and every attribute and every
// system-out block must come back as the decoded text (characters XML forbids
// written as \u and four hex digits).
TEST(JunitFormatWriter, MixedRunParsesAsXml) {
    // Each part tries one danger in an attribute: quotes and brackets, a control character XML
    // forbids, a byte that is not UTF-8, the end of a CDATA section, and white space that a parser
    // turns into blanks unless it is written as character references.
    const std::string nasty = "q\" lt< gt> amp& esc\x1b del\x7f bad\xff end]]> nl\n cr\r tab\t";
    const std::string nasty_read =
        "q\" lt< gt> amp& esc\\u001b del\x7f bad\xef\xbf\xbd end]]> nl\n cr\r tab\t";
    const std::string output =
        "\nthread panicked\n]]>\n<?xml version?>\x1b[31m\xc3 \xef\xbf\xbe<![CDATA[x]]>\n\nend";
    const std::string output_read =
        "\nthread panicked\n]]>\n<?xml version?>\\u001b[31m\xef\xbf\xbd "
        "\\ufffe<![CDATA[x]]>\n\nend";
    // The names are locals because the descriptors below only refer to them. nasty holds neither
    // :: nor " - ", so each of these names has exactly one place to split.
    const std::string unit_name = "mod::" + nasty;
    const std::string doc_name = "src/lib.rs - " + nasty;
    const std::vector<CompletedTest> tests = {
        {MAPPING_TEST, TestResult::ok(), milliseconds(12), output},
        {TestDescriptor{.name = unit_name, .test_type = TestType::unit}, TestResult::failed(),
         nanoseconds(1), output},
        {TestDescriptor{.name = doc_name, .test_type = TestType::documentation},
         TestResult::failed_with_message(nasty), std::nullopt, ""},
        {TestDescriptor{.name = nasty, .test_type = TestType::unknown},
         TestResult::time_limit_exceeded(), seconds(3), output},
        {TestDescriptor{.name = nasty, .ignore = true, .test_type = TestType::unknown},
         TestResult::ignored(), std::nullopt, ""},
        {CHANGES_TEST, TestResult::ok(), std::nullopt, ""},
    };
    MemorySink sink;
    JunitFormatWriter writer(sink);
    ASSERT_TRUE(run(writer, tests, tally_of(tests, true)));

    // One line: no piece holds a line break, and the document ends with one.
    const auto& events = sink.events();
    // Guards the index below: with fewer than two events, the unsigned subtraction would wrap
    // round.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "\n");
    for (std::size_t i = 0; i + 2 < events.size(); ++i) {
        EXPECT_EQ(events[i].find('\n'), std::string::npos) << events[i];
    }

    // Emits the fields in a fixed order that the expected list must follow. The parser gives a
    // block made of several CDATA sections as several child nodes, so their data is joined to get
    // the text back. Searching inside each testcase keeps the suite's own empty system-out out of
    // the fields.
    const std::string script =
        std::string(PYTHON_EMIT_PRELUDE) +
        "import xml.dom.minidom\n"
        "doc = xml.dom.minidom.parse(sys.argv[1])\n"
        "suite = doc.documentElement.getElementsByTagName(\"testsuite\")[0]\n"
        "for name in (\"failures\", \"tests\", \"skipped\"):\n"
        "    emit(name, suite.getAttribute(name))\n"
        "for case in suite.getElementsByTagName(\"testcase\"):\n"
        "    for name in (\"classname\", \"name\", \"time\"):\n"
        "        emit(name, case.getAttribute(name))\n"
        "    for failure in case.getElementsByTagName(\"failure\"):\n"
        "        emit(\"failure\", failure.getAttribute(\"type\"))\n"
        "        if failure.hasAttribute(\"message\"):\n"
        "            emit(\"message\", failure.getAttribute(\"message\"))\n"
        "    for block in case.getElementsByTagName(\"system-out\"):\n"
        "        emit(\"system-out\", \"\".join(node.data for node in block.childNodes))\n";
    const PythonCheck check = run_python_parser(script, sink.text());
    ASSERT_TRUE(check.passed) << check.errors << sink.text();
    // Six tests give five cases, as the ignored one has no testcase. The test that failed with a
    // message has no system-out because it printed nothing, and the timed-out one because its
    // output is left out.
    const std::vector<ParsedField> expected = {
        {"failures", "3"},
        {"tests", "6"},
        {"skipped", "1"},
        {"classname", "integration"},
        {"name", std::string(MAPPING_TEST.name)},
        {"time", "0.012"},
        {"system-out", output_read},
        {"classname", "mod"},
        {"name", nasty_read},
        {"time", "0.000000001"},
        {"failure", "assert"},
        {"system-out", output_read},
        // The documentation name splits at its own " - " and is trimmed.
        {"classname", "src/lib.rs"},
        {"name", nasty_read.substr(0, nasty_read.size() - 1)},
        {"time", "0"},
        {"failure", "assert"},
        {"message", nasty_read},
        {"classname", "unknown"},
        {"name", nasty_read},
        {"time", "3"},
        {"failure", "timeout"},
        {"classname", "integration"},
        {"name", std::string(CHANGES_TEST.name)},
        {"time", "0"},
    };
    EXPECT_EQ(check.fields, expected);
}

// The test above proves something only if the parser turns down malformed input, which is shown
// here.
TEST(JunitFormatWriter, BrokenXmlIsRejectedByTheChecker) {
    const std::string script = std::string(PYTHON_EMIT_PRELUDE) +
                               "import xml.dom.minidom\n"
                               "xml.dom.minidom.parse(sys.argv[1])\n";
    // An escaped ampersand and a bare < inside CDATA are both well formed. This document passing
    // shows that the rejections below come from the input and not from the script.
    EXPECT_TRUE(run_python_parser(script, "<a b=\"&amp;\"><![CDATA[<]]></a>\n").passed);
    EXPECT_FALSE(run_python_parser(script, "<a b=\"&\"/>\n").passed);
    EXPECT_FALSE(run_python_parser(script, "<a>\x1b</a>\n").passed);
    // The section ends at the first ]]>, which leaves the second in plain text, where XML does not
    // allow it. Output holding ]]> would end up like this if it were not split.
    EXPECT_FALSE(run_python_parser(script, "<a><![CDATA[]]>]]></a>\n").passed);
}

}  // namespace
}  // namespace test_runner
