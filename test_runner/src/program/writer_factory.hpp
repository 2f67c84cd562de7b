// The report writer for a format.
#pragma once

#include <memory>
#include <optional>

#include "cli/run_options.hpp"
#include "core/color_terminal.hpp"
#include "report/report_text.hpp"
#include "report/report_writer.hpp"

namespace test_runner {

// The writer of a run. color is non-null exactly when colour is on; it is then
// the terminal that out stands for. The machine-readable formats never colour.
std::unique_ptr<ReportWriter> make_run_writer(OutputFormat format, OutputSink& out,
                                              ColorTerminal* color, bool is_parallel,
                                              const std::optional<TestTimeOptions>& time_options);

// The writer of a listing: junit lists as pretty does; listings are never coloured.
// list_line shapes the console formats' entry lines; json has its own.
std::unique_ptr<ReportWriter> make_list_writer(OutputFormat format, OutputSink& out,
                                               ListLine list_line);

}  // namespace test_runner
