// A test case of a JUnit document.
#include "report/junit_test_case.hpp"

namespace test_runner {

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

std::string_view JunitTry::printed() const {
    const std::string_view whole = output;
    // The printed failure is the last thing in the output.
    if (result.status != TestStatus::failed || !raised || raised->output_at > whole.size())
        return whole;
    return whole.substr(0, raised->output_at);
}

JunitTestCase JunitTestCase::of(const CompletedTest& test) {
    JunitTestCase test_case{std::string(test.desc.name), test.desc.test_type, test.exec_time, {}};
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
