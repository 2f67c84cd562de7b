// The report of --format junit: one XML document on one line.
#include "report/junit_format_writer.hpp"

#include <array>
#include <cstddef>
#include <utility>

#include "report/escape.hpp"
#include "report/number_text.hpp"

namespace test_runner {

namespace {

// The characters with the Unicode White_Space property, as UTF-8.
constexpr std::array<std::string_view, 25> WHITE_SPACE = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82",
    "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
    "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
    "\xe3\x80\x80",
};

// Passes repeat until one removes nothing, because taking off one character can expose another
// that stands earlier in the table. With a space and then a tab in front, the first pass removes
// the space and the second the tab. The result is a view into the caller's text, empty if that was
// all white space.
std::string_view trim_white_space(std::string_view text) {
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const std::string_view space : WHITE_SPACE) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return text;
}

// Both views point into the name given to case_names or into literals, so that name must outlive
// them.
struct CaseNames {
    std::string_view class_name;
    std::string_view test_name;
};

CaseNames case_names(std::string_view name, TestType type) {
    switch (type) {
        case TestType::integration:
            return {"integration", name};
        case TestType::unit: {
            // The split is at the last "::", so "a::b::c" gives class "a::b" and test "c".
            const std::size_t last = name.rfind("::");
            if (last == std::string_view::npos)
                return {"crate", name};
            return {name.substr(0, last), name.substr(last + 2)};
        }
        case TestType::documentation: {
            // "src/lib.rs - parse (line 12)": the file, then the item. A name
            // that does not split into exactly two parts is reported like a
            // test of unknown kind, whole.
            constexpr std::string_view SEPARATOR = " - ";
            const std::size_t at = name.find(SEPARATOR);
            // The second search starts after the whole first separator, so overlapping matches do
            // not count: "a - - b" splits into "a" and "- b", while "a - b - c" is reported whole.
            if (at == std::string_view::npos ||
                name.find(SEPARATOR, at + SEPARATOR.size()) != std::string_view::npos) {
                break;
            }
            return {trim_white_space(name.substr(0, at)),
                    trim_white_space(name.substr(at + SEPARATOR.size()))};
        }
        case TestType::unknown:
            break;
    }
    // Reached by tests of unknown kind and, through the break above, by documentation names that
    // do not split in two.
    return {"unknown", name};
}

}  // namespace

IoStatus JunitFormatWriter::piece(std::string_view text) {
    // An error stops here and each caller passes it on, so nothing more of the document follows a
    // failed piece.
    TEST_RUNNER_TRY(out_.write(text));
    return out_.flush();
}

IoStatus JunitFormatWriter::on_run_start(std::uint64_t, std::optional<std::uint64_t>) {
    return piece("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

IoStatus JunitFormatWriter::on_test_result(const CompletedTest& test, const RunTally&) {
    // Only kept for now: the suite's opening tag carries the final counts and has to come before
    // the test cases. The copy made by of() does not depend on the completed test's record.
    finished_.push_back(JunitTestCase::of(test));
    return {};
}

IoStatus JunitFormatWriter::write_test_case(const JunitTestCase& test_case, bool show_output) {
    const CaseNames names = case_names(test_case.name, test_case.test_type);
    const JunitTry& last = test_case.last();
    // The tag is left open, since a passing test without shown output ends it with "/>" and the
    // others with ">". Without a measured execution time, the time of zero is written.
    const std::string open = "<testcase classname=\"" + xml_escape_attribute(names.class_name) +
                             "\" name=\"" + xml_escape_attribute(names.test_name) + "\" time=\"" +
                             seconds_text(test_case.exec_time.value_or(Duration::zero())) + "\"";
    switch (last.result.status) {
        case TestStatus::ok:
            TEST_RUNNER_TRY(piece(open));
            // show_output matters only for passing tests; the failing branch below does not look
            // at it.
            if (!show_output || last.output.empty()) {
                return piece("/>");
            }
            TEST_RUNNER_TRY(piece("><system-out>"));
            TEST_RUNNER_TRY(piece(cdata_text(last.output)));
            TEST_RUNNER_TRY(piece("</system-out>"));
            return piece("</testcase>");
        case TestStatus::failed:
        case TestStatus::failed_with_message:
        case TestStatus::time_limit_exceeded: {
            TEST_RUNNER_TRY(piece(open + ">"));
            std::string failure = "<failure";
            // Only the runner's own failure has a message; a failure the test
            // raised is in its output.
            if (last.result.status == TestStatus::failed_with_message)
                failure += " message=\"" + xml_escape_attribute(last.result.message) + "\"";
            failure += " type=\"";
            // In this branch the type is "assert" or "timeout", literals that need no escaping.
            failure += last.failure_type();
            failure += "\"/>";
            TEST_RUNNER_TRY(piece(failure));
            // A test over its time limit passed: its output is not shown.
            if (last.result.status != TestStatus::time_limit_exceeded && !last.output.empty()) {
                TEST_RUNNER_TRY(piece("<system-out>"));
                TEST_RUNNER_TRY(piece(cdata_text(last.output)));
                TEST_RUNNER_TRY(piece("</system-out>"));
            }
            return piece("</testcase>");
        }
        // An ignored test gets no element of its own; the suite's skipped count covers ignored
        // tests.
        case TestStatus::ignored:
            break;
    }
    return {};
}

IoResult<bool> JunitFormatWriter::on_run_finish(const RunTally& tally) {
    TEST_RUNNER_TRY(piece("<testsuites>"));
    // The counts come from the tally, not from the list of kept test cases.
    TEST_RUNNER_TRY(
        piece("<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
              std::to_string(tally.failed) + "\" tests=\"" + std::to_string(tally.total) +
              "\" skipped=\"" + std::to_string(tally.ignored) + "\" >"));
    // The list is handed over whole, so it is empty from here on whether or not
    // every test case gets written.
    const std::vector<JunitTestCase> finished = std::exchange(finished_, {});
    // Test cases appear in the order in which their results arrived.
    for (const JunitTestCase& test_case : finished) {
        TEST_RUNNER_TRY(write_test_case(test_case, tally.show_output));
    }
    // The closing tags must mirror the opening order, suite before suites. The line feed comes
    // last and ends the document's single line.
    for (const std::string_view tail :
         {"<system-out/>", "<system-err/>", "</testsuite>", "</testsuites>", "\n"}) {
        TEST_RUNNER_TRY(piece(tail));
    }
    // Reached only once every piece is written, so a result of true or false also means that the
    // document is complete.
    return tally.failed == 0;
}

}  // namespace test_runner
