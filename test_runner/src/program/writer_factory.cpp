// The report writer for a format.
#include "program/writer_factory.hpp"

#include "report/json_writer.hpp"
#include "report/junit_format_writer.hpp"
#include "report/pretty_writer.hpp"
#include "report/terse_writer.hpp"

namespace test_runner {

// Picks the concrete ReportWriter for an output format, with one function for runs and one for
// listings. Each call builds a new writer on the given sink and passes ownership to the caller.
// Only the pretty and terse writers receive color and is_parallel, and only pretty takes the time
// options.
std::unique_ptr<ReportWriter> make_run_writer(OutputFormat format, OutputSink& out,
                                              ColorTerminal* color, bool is_parallel,
                                              const std::optional<TestTimeOptions>& time_options) {
    switch (format) {
        case OutputFormat::pretty:
            return std::make_unique<PrettyWriter>(out, color, is_parallel, time_options);
        case OutputFormat::terse:
            return std::make_unique<TerseWriter>(out, color, is_parallel);
        case OutputFormat::json:
            return std::make_unique<JsonWriter>(out);
        case OutputFormat::junit:
            return std::make_unique<JunitFormatWriter>(out);
    }
    // Reached only by a format that no case names; the caller then gets a null writer.
    return nullptr;
}

std::unique_ptr<ReportWriter> make_list_writer(OutputFormat format, OutputSink& out,
                                               ListLine list_line) {
    switch (format) {
        case OutputFormat::pretty:
        case OutputFormat::junit:
            // The fixed arguments mean no colour, not parallel and no time options.
            return std::make_unique<PrettyWriter>(out, nullptr, false, std::nullopt, list_line);
        case OutputFormat::terse:
            return std::make_unique<TerseWriter>(out, nullptr, false, list_line);
        case OutputFormat::json:
            return std::make_unique<JsonWriter>(out);
    }
    return nullptr;
}

}  // namespace test_runner
