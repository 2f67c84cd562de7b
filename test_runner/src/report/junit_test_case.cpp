// A test case of a JUnit document.
#include "report/junit_test_case.hpp"

#include "core/check_record.hpp"

namespace test_runner {

namespace {

// The text of the first failed check in checks: up to the next line that
// starts a check's text. (A line of a message that looks like the start of a
// check only splits the text in two pieces, each printed whole as well.)
std::string_view first_check_text(std::string_view checks) {
    std::size_t at = 0;
    do {
        at = checks.find(FAILED_CHECK_TEXT_START, at + 1);
    } while (at != std::string_view::npos && checks[at - 1] != '\n');
    return checks.substr(0, at);
}

// Takes the texts of the failed checks out of what a test printed. Each went
// into the output whole, as its check failed, among what the test printed
// itself; those of a helper thread come in when it is joined, so a text not
// found after the one before is looked for from the start.
void remove_check_texts(std::string& printed, std::string_view checks) {
    std::size_t from = 0;
    while (!checks.empty()) {
        const std::string_view text = first_check_text(checks);
        checks.remove_prefix(text.size());
        std::size_t at = printed.find(text, from);
        if (at == std::string::npos)
            at = printed.find(text);
        if (at == std::string::npos)
            continue;
        printed.erase(at, text.size());
        from = at;
    }
}

}  // namespace

std::string_view JunitTry::failure_type() const {
    switch (result.status) {
        case TestStatus::failed:
        case TestStatus::failed_with_message:
            return "assert";
        case TestStatus::time_limit_exceeded:
            return "timeout";
        case TestStatus::ok:
        case TestStatus::ignored:
            break;
    }
    return {};
}

std::string JunitTry::raised_failure_text() const {
    if (result.status != TestStatus::failed || !raised)
        return {};
    if (raised->checks.empty())
        return raised->text;
    return raised->checks + "\n" + raised->text;
}

std::string JunitTry::printed() const {
    // The printed failure is the last thing in the output.
    if (result.status != TestStatus::failed || !raised || raised->output_at > output.size())
        return output;
    std::string text = output.substr(0, raised->output_at);
    remove_check_texts(text, raised->checks);
    return text;
}

JunitTestCase JunitTestCase::of(const CompletedTest& test) {
    JunitTestCase test_case{
        std::string(test.desc.name), test.desc.test_type, test.exec_time, {}, test.properties};
    test_case.tries.reserve(test.try_number());
    for (const FailedTry& failed : test.earlier_tries)
        test_case.tries.push_back(
            {failed.result, failed.measured_time, failed.output, failed.raised});
    test_case.tries.push_back({test.result, test.measured_time, test.output, test.raised});
    return test_case;
}

Duration JunitTestCase::time() const {
    Duration total{};
    for (const JunitTry& one : tries)
        total += one.time;
    return total;
}

}  // namespace test_runner
