// The JUnit document for CI servers, written whole when the run ends.
#include "report/ci_junit_document.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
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

// A try's failure as the document shows it: the message attribute, and the
// text of the element.
struct Failure {
    std::string_view message;
    std::string text;
};

Failure failure_of(const JunitTry& one) {
    switch (one.result.status) {
        case TestStatus::ok:
        case TestStatus::ignored:
            break;
        case TestStatus::failed:
            if (one.raised)
                return {first_line(one.raised->message), one.raised_failure_text()};
            break;
        case TestStatus::failed_with_message:
            // The runner's own message; what the test raised, if anything,
            // stays in the output, where it explains the message.
            return {first_line(one.result.message), one.result.message + "\n"};
        case TestStatus::time_limit_exceeded:
            return {"time limit exceeded", {}};
    }
    return {};
}

// The class name and the name of a test case: the name splits at its last
// "::"; a test outside any suite has the program's name as its class.
std::pair<std::string_view, std::string_view> case_names(std::string_view name,
                                                         std::string_view program_name) {
    if (const std::size_t last = name.rfind("::"); last != std::string_view::npos)
        return {name.substr(0, last), name.substr(last + 2)};
    return {program_name, name};
}

// A failed try before the last, in the form that readers of retried runs
// know: the failure's text as a stack trace, and the try's own output.
void append_earlier_try(std::string& text, std::string_view element, const JunitTry& one) {
    const Failure failure = failure_of(one);
    const std::string printed = one.printed();
    text += "      <";
    text += element;
    if (!failure.message.empty())
        append_attribute(text, "message", failure.message);
    append_attribute(text, "type", one.failure_type());
    if (failure.text.empty() && printed.empty()) {
        text += "/>\n";
        return;
    }
    text += ">\n";
    if (!failure.text.empty()) {
        text += "        <stackTrace>";
        text += xml_escape_text(failure.text);
        text += "</stackTrace>\n";
    }
    if (!printed.empty()) {
        text += "        <system-out>";
        text += xml_escape_text(printed);
        text += "</system-out>\n";
    }
    text += "      </";
    text += element;
    text += ">\n";
}

}  // namespace

IoStatus CiJunitDocument::on_test_result(const CompletedTest& test, const RunTally&) {
    cases_.push_back(JunitTestCase::of(test));
    return {};
}

// Each line is indented by four spaces: the test cases are inside the suite.
std::string CiJunitDocument::case_text(const JunitTestCase& test_case) const {
    // The last try decides; the time is that of all of them.
    const JunitTry& last = test_case.last();
    const std::string printed = last.printed();
    const auto [class_name, name] = case_names(test_case.name, program_name_);

    std::string text = "    <testcase";
    append_attribute(text, "classname", class_name);
    append_attribute(text, "name", name);
    append_time_attribute(text, test_case.time());
    const bool has_failure = test_case.failed();
    const bool retried = test_case.tries.size() > 1;
    if (!test_case.skipped() && !has_failure && !retried && printed.empty() &&
        test_case.properties.empty()) {
        text += "/>\n";
        return text;
    }
    text += ">\n";
    if (!test_case.properties.empty()) {
        text += "      <properties>\n";
        for (const TestProperty& property : test_case.properties) {
            text += "        <property";
            append_attribute(text, "name", property.key);
            append_attribute(text, "value", property.value);
            text += "/>\n";
        }
        text += "      </properties>\n";
    }
    if (test_case.skipped()) {
        text += "      <skipped";
        if (const std::optional<std::string>& reason = last.result.ignore_message;
            reason && !reason->empty()) {
            append_attribute(text, "message", *reason);
        }
        text += "/>\n";
    }
    if (has_failure) {
        const Failure failure = failure_of(last);
        text += "      <failure";
        if (!failure.message.empty())
            append_attribute(text, "message", failure.message);
        append_attribute(text, "type", last.failure_type());
        if (failure.text.empty()) {
            text += "/>\n";
        } else {
            text += '>';
            text += xml_escape_text(failure.text);
            text += "</failure>\n";
        }
    }
    // A test that failed every try shows the earlier ones as reruns; one that
    // passed at last, as flaky failures.
    const std::string_view earlier_element = has_failure ? "rerunFailure" : "flakyFailure";
    for (std::size_t i = 0; i + 1 < test_case.tries.size(); ++i)
        append_earlier_try(text, earlier_element, test_case.tries[i]);
    if (!printed.empty()) {
        text += "      <system-out>";
        text += xml_escape_text(printed);
        text += "</system-out>\n";
    }
    text += "    </testcase>\n";
    return text;
}

IoResult<bool> CiJunitDocument::on_run_finish(const RunTally& tally) {
    // The counts are those of the test cases in the document, which a run
    // ended early (--fail-fast) has fewer of than it selected.
    std::uint64_t failures = 0;
    std::uint64_t skipped = 0;
    for (const JunitTestCase& test_case : cases_) {
        if (test_case.skipped())
            ++skipped;
        else if (test_case.failed())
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
    const std::vector<JunitTestCase> cases = std::exchange(cases_, {});
    for (const JunitTestCase& test_case : cases)
        TEST_RUNNER_TRY(out_.write(case_text(test_case)));
    TEST_RUNNER_TRY(
        out_.write(cases.empty() ? "</testsuites>\n" : "  </testsuite>\n</testsuites>\n"));
    TEST_RUNNER_TRY(out_.flush());
    return tally.failed == 0;
}

}  // namespace test_runner
