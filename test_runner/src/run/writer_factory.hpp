// The report writer for a format.
#pragma once

#include <memory>
#include <optional>

#include "core/color_terminal.hpp"
#include "report/report_writer.hpp"
#include "cli/run_options.hpp"

namespace test_runner {

// The writer of a run. color is non-null exactly when colour is on; it is then
// the terminal that out stands for. The machine-readable formats never colour.
std::unique_ptr<ReportWriter> make_run_writer(OutputFormat format, OutputSink& out,
                                              ColorTerminal* color, bool is_parallel,
                                              const std::optional<TestTimeOptions>& time_options);

// The writer of a listing: junit lists as pretty does; listings are never coloured.
std::unique_ptr<ReportWriter> make_list_writer(OutputFormat format, OutputSink& out);

}  // namespace test_runner
