// Two report writers fed the same events: the console report and a second
// document of the same run (the JUnit file that a test driver asked for).
#pragma once

#include "report/report_writer.hpp"

namespace test_runner {

// Each operation goes to the first writer, then to the second; the first error
// ends the operation. The verdict is the first writer's: both see the same
// tally, so they agree.
class TeeWriter final : public ReportWriter {
public:
    // Both writers are borrowed.
    TeeWriter(ReportWriter& first, ReportWriter& second) : first_(first), second_(second) {}

    IoStatus on_list_start() override;
    IoStatus on_test_listed(const TestDescriptor& desc, std::string_view kind) override;
    IoStatus on_list_finish(const ListTally& tally) override;
    IoStatus on_run_start(std::uint64_t test_count,
                          std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus on_test_start(const TestDescriptor& desc) override;
    IoStatus on_test_timeout(const TestDescriptor& desc) override;
    IoStatus on_test_result(const CompletedTest& test, const RunTally& tally) override;
    IoResult<bool> on_run_finish(const RunTally& tally) override;

private:
    ReportWriter& first_;
    ReportWriter& second_;
};

}  // namespace test_runner
