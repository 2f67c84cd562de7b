// The default console format: one line per test, then the sections and the
// summary.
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

class PrettyWriter final : public ReportWriter {
public:
    // color is null when colour is off; otherwise it is the terminal behind out.
    // time_options is present with --report-time or --ensure-time; list_line
    // shapes the entry lines of a listing.
    PrettyWriter(OutputSink& out, ColorTerminal* color, bool is_parallel,
                 std::optional<TestTimeOptions> time_options, ListLine list_line = ListLine::plain);

    IoStatus on_test_listed(const TestDescriptor& desc, std::string_view kind) override;
    IoStatus on_list_finish(const ListTally& tally) override;
    IoStatus on_run_start(std::uint64_t test_count,
                          std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus on_test_start(const TestDescriptor& desc) override;
    IoStatus on_test_timeout(const TestDescriptor& desc) override;
    // A test that passed on a later try is flaky: its line says so, and the
    // flaky section lists it.
    IoStatus on_test_result(const CompletedTest& test, const RunTally& tally) override;
    IoResult<bool> on_run_finish(const RunTally& tally) override;

private:
    void add_name_piece(const TestDescriptor& desc);
    IoStatus add_status_word(const CompletedTest& test);

    ConsoleOutput out_;
    bool is_parallel_;
    std::optional<TestTimeOptions> time_options_;
    ListLine list_line_;
    // Reused for the per-test pieces, so that a result costs no allocation once
    // the buffer has grown to the longest name.
    std::string piece_;
};

}  // namespace test_runner
