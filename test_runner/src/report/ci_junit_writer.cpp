// The JUnit document for CI servers, written whole when the run ends.
#include "report/ci_junit_writer.hpp"

#include <cstddef>
#include <utility>

#include "report/escape.hpp"
#include "report/number_text.hpp"

namespace test_runner {

namespace {

// CI servers show times to the millisecond; more digits would only be noise.
constexpr int TIME_DECIMALS = 3;

std::string_view first_line(std::string_view text) {
    return text.substr(0, text.find('\n'));
}

void append_attribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += xml_escape_attribute(value);
    out += '"';
}

void append_count_attribute(std::string& out, std::string_view name, std::uint64_t count) {
    append_attribute(out, name, std::to_string(count));
}

void append_time_attribute(std::string& out, Duration time) {
    out += " time=\"";
    append_fixed_seconds(out, time, TIME_DECIMALS);
    out += '"';
}

}  // namespace

IoStatus CiJunitWriter::on_test_result(const CompletedTest& test, const RunTally&) {
    cases_.push_back(case_of(test));
    return {};
}

CiJunitWriter::Case CiJunitWriter::case_of(const CompletedTest& test) const {
    Case test_case;
    const std::string_view name = test.desc.name;
    if (const std::size_t last = name.rfind("::"); last != std::string_view::npos) {
        test_case.class_name = name.substr(0, last);
        test_case.name = name.substr(last + 2);
    } else {
        test_case.class_name = program_name_;
        test_case.name = name;
    }
    if (test.result.status == TestStatus::ignored) {
        test_case.skipped = true;
        test_case.skip_message = test.result.ignore_message.value_or("");
    }
    for (const FailedTry& failed : test.earlier_tries)
        test_case.tries.push_back(
            try_of(failed.result, failed.output, failed.measured_time, failed.raised));
    test_case.tries.push_back(try_of(test.result, test.output, test.measured_time, test.raised));
    return test_case;
}

CiJunitWriter::Try CiJunitWriter::try_of(const TestResult& result, const std::string& output,
                                         Duration time,
                                         const std::optional<RaisedFailure>& raised) {
    Try one;
    one.time = time;
    one.output = output;
    switch (result.status) {
        case TestStatus::ok:
        case TestStatus::ignored:
            break;
        case TestStatus::failed:
            one.failure_type = "assert";
            if (raised) {
                one.failure_message = first_line(raised->message);
                one.failure_text = raised->text;
                // The failure text is the last thing in the output; it is shown
                // in the failure element instead.
                if (raised->output_at <= output.size())
                    one.output.resize(raised->output_at);
            }
            break;
        case TestStatus::failed_with_message:
            // The runner's own message; what the test raised, if anything,
            // stays in the output, where it explains the message.
            one.failure_type = "assert";
            one.failure_message = first_line(result.message);
            one.failure_text = result.message + "\n";
            break;
        case TestStatus::time_limit_exceeded:
            one.failure_type = "timeout";
            one.failure_message = "time limit exceeded";
            break;
    }
    return one;
}

// A failed try before the last, in the form that readers of retried runs
// know: the failure's text as a stack trace, and the try's own output.
void CiJunitWriter::append_earlier_try(std::string& text, std::string_view element,
                                       const Try& one) {
    text += "      <";
    text += element;
    if (!one.failure_message.empty())
        append_attribute(text, "message", one.failure_message);
    append_attribute(text, "type", one.failure_type);
    if (one.failure_text.empty() && one.output.empty()) {
        text += "/>\n";
        return;
    }
    text += ">\n";
    if (!one.failure_text.empty()) {
        text += "        <stackTrace>";
        text += xml_escape_text(one.failure_text);
        text += "</stackTrace>\n";
    }
    if (!one.output.empty()) {
        text += "        <system-out>";
        text += xml_escape_text(one.output);
        text += "</system-out>\n";
    }
    text += "      </";
    text += element;
    text += ">\n";
}

// Each line is indented by four spaces: the test cases are inside the suite.
std::string CiJunitWriter::case_text(const Case& test_case) {
    // The last try decides; the time is that of all of them.
    const Try& last = test_case.tries.back();
    Duration time{};
    for (const Try& one : test_case.tries)
        time += one.time;

    std::string text = "    <testcase";
    append_attribute(text, "classname", test_case.class_name);
    append_attribute(text, "name", test_case.name);
    append_time_attribute(text, time);
    const bool has_failure = !last.failure_type.empty();
    const bool retried = test_case.tries.size() > 1;
    if (!test_case.skipped && !has_failure && !retried && last.output.empty()) {
        text += "/>\n";
        return text;
    }
    text += ">\n";
    if (test_case.skipped) {
        text += "      <skipped";
        if (!test_case.skip_message.empty())
            append_attribute(text, "message", test_case.skip_message);
        text += "/>\n";
    }
    if (has_failure) {
        text += "      <failure";
        if (!last.failure_message.empty())
            append_attribute(text, "message", last.failure_message);
        append_attribute(text, "type", last.failure_type);
        if (last.failure_text.empty()) {
            text += "/>\n";
        } else {
            text += '>';
            text += xml_escape_text(last.failure_text);
            text += "</failure>\n";
        }
    }
    // A test that failed every try shows the earlier ones as reruns; one that
    // passed at last, as flaky failures.
    const std::string_view earlier_element = has_failure ? "rerunFailure" : "flakyFailure";
    for (std::size_t i = 0; i + 1 < test_case.tries.size(); ++i)
        append_earlier_try(text, earlier_element, test_case.tries[i]);
    if (!last.output.empty()) {
        text += "      <system-out>";
        text += xml_escape_text(last.output);
        text += "</system-out>\n";
    }
    text += "    </testcase>\n";
    return text;
}

IoResult<bool> CiJunitWriter::on_run_finish(const RunTally& tally) {
    // The counts are those of the test cases in the document, which a run
    // ended early (--fail-fast) has fewer of than it selected.
    std::uint64_t failures = 0;
    std::uint64_t skipped = 0;
    for (const Case& test_case : cases_) {
        if (test_case.skipped)
            ++skipped;
        else if (!test_case.tries.back().failure_type.empty())
            ++failures;
    }
    const Duration elapsed = tally.elapsed.value_or(Duration::zero());

    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites";
    append_count_attribute(head, "tests", cases_.size());
    append_count_attribute(head, "failures", failures);
    append_count_attribute(head, "errors", 0);
    append_time_attribute(head, elapsed);
    head += ">\n  <testsuite";
    append_attribute(head, "name", program_name_);
    append_count_attribute(head, "tests", cases_.size());
    append_count_attribute(head, "failures", failures);
    append_count_attribute(head, "errors", 0);
    append_count_attribute(head, "skipped", skipped);
    append_time_attribute(head, elapsed);
    head += cases_.empty() ? "/>\n" : ">\n";
    TEST_RUNNER_TRY(out_.write(head));

    // The list is handed over whole, so it is empty from here on whether or not
    // every test case gets written.
    const std::vector<Case> cases = std::exchange(cases_, {});
    for (const Case& test_case : cases)
        TEST_RUNNER_TRY(out_.write(case_text(test_case)));
    TEST_RUNNER_TRY(
        out_.write(cases.empty() ? "</testsuites>\n" : "  </testsuite>\n</testsuites>\n"));
    TEST_RUNNER_TRY(out_.flush());
    return tally.failed == 0;
}

}  // namespace test_runner
