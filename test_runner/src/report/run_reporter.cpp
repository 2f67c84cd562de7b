// The event handling of a run and of a listing.
#include "report/run_reporter.hpp"

#include <string>
#include <string_view>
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
    TEST_RUNNER_TRY(writer_.on_test_result(test, tally_));
    count(std::move(test));
    return {};
}

IoResult<bool> RunReporter::run_finish(Duration elapsed) {
    tally_.elapsed = elapsed;
    return writer_.on_run_finish(tally_);
}

namespace {

// With --show-output, the output of a test that ran more than once: each
// try's under a line that names it, as "try 1 failed:" and "try 2 passed:".
void add_try(std::string& out, std::size_t number, bool failed, std::string_view output,
             std::string_view message) {
    out += "try ";
    out += std::to_string(number);
    out += failed ? " failed:\n" : " passed:\n";
    out += output;
    if (!message.empty()) {
        out += "note: ";
        out += message;
    }
    if (!out.ends_with('\n'))
        out += '\n';
}

std::string tries_output(const CompletedTest& test) {
    std::string out;
    std::size_t number = 0;
    for (const FailedTry& failed : test.earlier_tries) {
        // A view of the record's own text: a conditional with "" would view a
        // temporary copy.
        std::string_view message;
        if (failed.result.status == TestStatus::failed_with_message)
            message = failed.result.message;
        add_try(out, ++number, true, failed.output, message);
    }
    // The runner's message of the last try follows as the note of the entry.
    add_try(out, ++number, test.result.counts_as_failed(), test.output, "");
    return out;
}

}  // namespace

void RunReporter::count(CompletedTest&& test) {
    if (tally_.show_output && !test.earlier_tries.empty())
        test.output = tries_output(test);
    TestOutput entry{test.desc, std::move(test.output)};
    switch (test.result.status) {
        case TestStatus::ok:
            ++tally_.passed;
            if (test.try_number() > 1)
                tally_.flaky.push_back({test.desc, test.try_number()});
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
            if (test.result.ignore_message)
                entry.ignore_message =
                    std::make_shared<const std::string>(std::move(*test.result.ignore_message));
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
