// The compact console format: one mark per passing or ignored test, a line per
// failure, then the sections and the summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/color_terminal.hpp"
#include "report/console_output.hpp"
#include "report/report_text.hpp"
#include "report/report_writer.hpp"

namespace test_runner {

class TerseWriter final : public ReportWriter {
public:
    // color is null when colour is off; otherwise it is the terminal behind out.
    // The parallel flag changes nothing here: this format writes no name piece
    // that a test running at the same time could split.
    // list_line shapes the entry lines of a listing.
    TerseWriter(OutputSink& out, ColorTerminal* color, bool is_parallel,
                ListLine list_line = ListLine::plain);

    IoStatus on_test_listed(const TestDescriptor& desc, std::string_view kind) override;
    IoStatus on_run_start(std::uint64_t test_count,
                          std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus on_test_timeout(const TestDescriptor& desc) override;
    IoStatus on_test_result(const CompletedTest& test, const RunTally& tally) override;
    IoResult<bool> on_run_finish(const RunTally& tally) override;

private:
    IoStatus write_mark(std::string_view mark, unsigned color);
    IoStatus write_progress();

    ConsoleOutput out_;
    ListLine list_line_;
    std::uint64_t progress_count_ = 0;
    std::uint64_t column_ = 0;
    std::uint64_t test_count_ = 0;
    // Reused for the per-test pieces.
    std::string piece_;
};

}  // namespace test_runner
