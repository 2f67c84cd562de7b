// GoogleTest's XML documents.
#include "face/gtest_xml_document.hpp"

#include "report/escape.hpp"

namespace test_runner {

namespace {

// Builds both documents by appending to one string, which the caller receives whole. Attribute
// values and element texts are escaped on the way in, while element and attribute names go in as
// they are and must be valid XML names. The listing and the results share case_place for a test's
// name and position; the results add counts and times, and result_case writes each outcome.
constexpr std::string_view HEAD = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

void attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += xml_escape_attribute(value);
    out += '"';
}

// Forwards the decimal text to the overload above; the temporary string lives until that call
// returns, so the view of it holds.
void attribute(std::string& out, std::string_view name, std::size_t value) {
    attribute(out, name, std::to_string(value));
}

void case_place(std::string& out, const GtestCase& one) {
    attribute(out, "name", one.name.name);
    attribute(out, "file", one.desc->source_path);
    attribute(out, "line", one.desc->start_line);
}

// A failure or a skip: the message attribute and the same text inside.
void message_element(std::string& out, std::string_view element, const std::string& text,
                     bool typed) {
    out += "      <";
    out += element;
    // The text is escaped separately for each of its two places, because an XML parser turns a raw
    // line break in an attribute into a space but keeps it in the element's text.
    attribute(out, "message", text);
    if (typed)
        attribute(out, "type", "");
    // No line break or indent follows, as it would become part of the text.
    out += '>';
    out += xml_escape_text(text);
    out += "</";
    out += element;
    out += ">\n";
}

void result_case(std::string& out, const GtestCase& one) {
    out += "    <testcase";
    case_place(out, one);
    const bool ran = one.outcome != GtestOutcome::disabled;
    attribute(out, "status", ran ? "run" : "notrun");
    // A failed case reads "completed", just as a passed one does; only its failure elements tell
    // them apart.
    attribute(out, "result",
              one.outcome == GtestOutcome::disabled  ? "suppressed"
              : one.outcome == GtestOutcome::skipped ? "skipped"
                                                     : "completed");
    attribute(out, "time", gtest_seconds(one.time));
    attribute(out, "timestamp", gtest_local_timestamp(one.started));
    attribute(out, "classname", one.name.suite);
    // A passed or disabled case without failures has nothing inside and closes itself. A skipped
    // one stays open even without failures, because its skipped element follows.
    if (one.failures.empty() && one.outcome != GtestOutcome::skipped) {
        out += " />\n";
        return;
    }
    out += ">\n";
    for (const GtestFailure& failure : one.failures)
        message_element(out, "failure", failure.place() + "\n" + failure.message, true);
    if (one.outcome == GtestOutcome::skipped) {
        // A skip has no place of its own in the record, so the test's own file and line stand in.
        // Without a reason the text ends at the line break, as in "a.cpp:12" and an empty line.
        message_element(out, "skipped",
                        std::string(one.desc->source_path) + ":" +
                            std::to_string(one.desc->start_line) + "\n" + one.skip_reason,
                        false);
    }
    out += "    </testcase>\n";
}

}  // namespace

std::string gtest_xml_listing(std::span<const GtestSuite> suites) {
    // The total is an attribute of the root element, which is written before any suite, so it has
    // to be summed first.
    std::size_t tests = 0;
    for (const GtestSuite& suite : suites)
        tests += suite.cases.size();
    std::string out(HEAD);
    out += "<testsuites";
    attribute(out, "tests", tests);
    attribute(out, "name", "AllTests");
    out += ">\n";
    for (const GtestSuite& suite : suites) {
        out += "  <testsuite";
        attribute(out, "name", suite.name);
        attribute(out, "tests", suite.cases.size());
        out += ">\n";
        for (const GtestCase& one : suite.cases) {
            out += "    <testcase";
            case_place(out, one);
            out += " />\n";
        }
        out += "  </testsuite>\n";
    }
    out += "</testsuites>\n";
    return out;
}

std::string gtest_xml_results(const GtestRunRecord& run) {
    // count_of takes one contiguous span, so the cases of all suites are copied into one vector
    // for the run's totals.
    std::vector<GtestCase> all;
    for (const GtestSuite& suite : run.suites)
        all.insert(all.end(), suite.cases.begin(), suite.cases.end());
    std::string out(HEAD);
    out += "<testsuites";
    attribute(out, "tests", all.size());
    attribute(out, "failures", count_of(all, GtestOutcome::failed));
    attribute(out, "disabled", count_of(all, GtestOutcome::disabled));
    attribute(out, "errors", std::size_t{0});
    // The run's time is its own elapsed time, while a suite's is the sum of its cases: two cases
    // of 0.5 s that overlap give their suite "1", though the run may have taken less.
    attribute(out, "time", gtest_seconds(run.elapsed));
    attribute(out, "timestamp", gtest_local_timestamp(run.started));
    attribute(out, "name", "AllTests");
    out += ">\n";
    for (const GtestSuite& suite : run.suites) {
        out += "  <testsuite";
        attribute(out, "name", suite.name);
        attribute(out, "tests", suite.cases.size());
        attribute(out, "failures", count_of(suite.cases, GtestOutcome::failed));
        attribute(out, "disabled", count_of(suite.cases, GtestOutcome::disabled));
        // Skipped cases are counted per suite only; the root element has no such attribute.
        attribute(out, "skipped", count_of(suite.cases, GtestOutcome::skipped));
        attribute(out, "errors", std::size_t{0});
        attribute(out, "time", gtest_seconds(total_time(suite.cases)));
        // A suite with only disabled cases has no start of its own and shows the run's.
        attribute(out, "timestamp", gtest_local_timestamp(first_start(suite.cases, run.started)));
        out += ">\n";
        for (const GtestCase& one : suite.cases)
            result_case(out, one);
        out += "  </testsuite>\n";
    }
    out += "</testsuites>\n";
    return out;
}

}  // namespace test_runner
