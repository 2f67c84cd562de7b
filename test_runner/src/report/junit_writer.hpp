// The junit report: one XML document on one line, written when the run ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_writer.hpp"

namespace test_runner {

// Writes the XML declaration at the start of a run, keeps every result with a
// copy of its output, and writes the test suite at the end, each piece as one
// write followed by a flush. A listing in this format uses the pretty listing,
// so the listing operations write nothing.
class JunitWriter final : public ReportWriter {
public:
    explicit JunitWriter(OutputSink& out) : out_(out) {}

    IoStatus on_run_start(std::uint64_t test_count,
                          std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus on_test_result(const CompletedTest& test, const RunTally& tally) override;
    IoResult<bool> on_run_finish(const RunTally& tally) override;

private:
    // A finished test as the document needs it. The name is an owned copy, so
    // the list does not depend on how long the caller's descriptor lives.
    struct FinishedTest {
        std::string name;
        TestType test_type = TestType::unknown;
        TestResult result;
        Duration duration{};
        std::string output;
    };

    IoStatus piece(std::string_view text);
    IoStatus write_test_case(const FinishedTest& test, bool show_output);

    OutputSink& out_;
    std::vector<FinishedTest> finished_;
};

}  // namespace test_runner
