// The event handling of a run: keeps the tally, writes the log file and hands
// every event to the report writer; and the same for a listing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/io.hpp"
#include "report/report_writer.hpp"
#include "report/run_events.hpp"

namespace test_runner {

// Lives on the runner's main thread, which alone sends the events, in the order
// filtered_out, run_start, then test_start / test_timeout / test_result as they
// happen, then run_finish.
class RunReporter final : public RunEvents {
public:
    // log_file is null when no --logfile was given; both are borrowed.
    RunReporter(ReportWriter& writer, OutputSink* log_file, bool show_output);

    // The number of tests that selection removed; nothing is written.
    void filtered_out(std::uint64_t n);
    IoStatus run_start(std::uint64_t count, std::optional<std::uint64_t> seed);
    IoStatus test_start(const TestDescriptor& desc) override;
    IoStatus test_timeout(const TestDescriptor& desc) override;
    // Log line first, then the writer (which sees the tally before this result),
    // then the count. A failed write ends the call before the next step.
    IoStatus test_result(CompletedTest test) override;
    // Sets the run's wall time, writes the summary; returns the verdict.
    IoResult<bool> run_finish(Duration elapsed);

    const RunTally& tally() const { return tally_; }

private:
    void count(CompletedTest&& test);

    ReportWriter& writer_;
    OutputSink* log_file_;
    RunTally tally_;
    // Reused for the log lines.
    std::string line_;
};

// Lists the selected entries, all tests: on_list_start, per entry its count,
// on_test_listed and its log line, then on_list_finish.
IoStatus list_tests(ReportWriter& writer, std::span<const TestDescriptor> selected,
                    OutputSink* log_file);

}  // namespace test_runner
