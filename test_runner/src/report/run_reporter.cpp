// The event handling of a run and of a listing.
#include "report/run_reporter.hpp"

#include <utility>

#include "report/log_file.hpp"

namespace test_runner {

RunReporter::RunReporter(ReportWriter& writer, OutputSink* log_file, bool show_output)
    : writer_(writer), log_file_(log_file) {
    tally_.show_output = show_output;
}

void RunReporter::filtered_out(std::uint64_t n) {
    tally_.filtered_out = n;
}

IoStatus RunReporter::run_start(std::uint64_t count, std::optional<std::uint64_t> seed) {
    tally_.total = count;
    // Most tests pass: room for all of them up front spares the copies, and the peak of old
    // and new block together, that growing the list one result at a time would cost.
    tally_.successes.reserve(static_cast<std::size_t>(count));
    return writer_.on_run_start(count, seed);
}

IoStatus RunReporter::test_start(const TestDescriptor& desc) {
    return writer_.on_test_start(desc);
}

IoStatus RunReporter::test_timeout(const TestDescriptor& desc) {
    return writer_.on_test_timeout(desc);
}

IoStatus RunReporter::test_result(CompletedTest test) {
    if (log_file_ != nullptr) {
        line_.clear();
        append_result_log_line(line_, test.desc, test.result, test.exec_time);
        TEST_RUNNER_TRY(log_file_->write(line_));
    }
    TEST_RUNNER_TRY(writer_.on_test_completed(test, tally_));
    count(std::move(test));
    return {};
}

IoResult<bool> RunReporter::run_finish(Duration elapsed) {
    tally_.elapsed = elapsed;
    return writer_.on_run_finish(tally_);
}

void RunReporter::count(CompletedTest&& test) {
    TestOutput entry{test.desc, std::move(test.output)};
    switch (test.result.status) {
        case TestStatus::ok:
            ++tally_.passed;
            tally_.successes.push_back(std::move(entry));
            break;
        case TestStatus::failed:
            ++tally_.failed;
            tally_.failures.push_back(std::move(entry));
            break;
        case TestStatus::failed_with_message:
            ++tally_.failed;
            entry.output += "note: ";
            entry.output += test.result.message;
            tally_.failures.push_back(std::move(entry));
            break;
        case TestStatus::ignored:
            ++tally_.ignored;
            tally_.ignores.push_back(std::move(entry));
            break;
        case TestStatus::time_limit_exceeded:
            ++tally_.failed;
            tally_.time_limit_failures.push_back(std::move(entry));
            break;
    }
}

IoStatus list_tests(ReportWriter& writer, std::span<const TestDescriptor> selected,
                    OutputSink* log_file) {
    TEST_RUNNER_TRY(writer.on_list_start());
    ListTally tally;
    std::string line;
    for (const TestDescriptor& desc : selected) {
        ++tally.tests;
        if (desc.ignore)
            ++tally.ignored;
        TEST_RUNNER_TRY(writer.on_test_listed(desc, "test"));
        if (log_file != nullptr) {
            line.clear();
            append_listed_log_line(line, desc, "test");
            TEST_RUNNER_TRY(log_file->write(line));
        }
    }
    return writer.on_list_finish(tally);
}

}  // namespace test_runner
