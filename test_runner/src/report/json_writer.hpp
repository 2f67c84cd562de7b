// The json report: one JSON object per line for every event of a run or a listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "report/report_writer.hpp"

namespace test_runner {

// Every operation builds its whole line, "{ ", members joined by ", ", " }\n",
// and sends it with one write followed by a flush, so that no other output can
// split a line. Keeps no state between lines.
class JsonWriter final : public ReportWriter {
public:
    explicit JsonWriter(OutputSink& out) : out_(out) {}

    IoStatus on_list_start() override;
    IoStatus on_test_listed(const TestDescriptor& desc, std::string_view kind) override;
    IoStatus on_list_finish(const ListTally& tally) override;
    IoStatus on_run_start(std::uint64_t test_count,
                          std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus on_test_start(const TestDescriptor& desc) override;
    IoStatus on_test_timeout(const TestDescriptor& desc) override;
    // A test that ran more than once (retries) has "tries" in its line.
    IoStatus on_test_result(const CompletedTest& test, const RunTally& tally) override;
    IoResult<bool> on_run_finish(const RunTally& tally) override;

private:
    IoStatus write_line(const std::string& line);

    OutputSink& out_;
};

}  // namespace test_runner
