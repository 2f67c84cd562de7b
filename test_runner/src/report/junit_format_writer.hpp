// The report of --format junit: one XML document on one line, written when the
// run ends. Not the CI document of XML_OUTPUT_FILE (ci_junit_document.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "report/junit_test_case.hpp"
#include "report/report_writer.hpp"

namespace test_runner {

// Writes the XML declaration at the start of a run, keeps every finished test
// as a test case, and writes the test suite at the end, each piece as one
// write followed by a flush. A test case shows the last try of its test only.
// A listing in this format uses the pretty listing, so the listing operations
// write nothing.
class JunitFormatWriter final : public ReportWriter {
public:
    explicit JunitFormatWriter(OutputSink& out) : out_(out) {}

    IoStatus on_run_start(std::uint64_t test_count,
                          std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus on_test_result(const CompletedTest& test, const RunTally& tally) override;
    IoResult<bool> on_run_finish(const RunTally& tally) override;

private:
    IoStatus piece(std::string_view text);
    IoStatus write_test_case(const JunitTestCase& test_case, bool show_output);

    OutputSink& out_;
    std::vector<JunitTestCase> finished_;
};

}  // namespace test_runner
