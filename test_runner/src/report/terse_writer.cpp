// The compact console format.
#include "report/terse_writer.hpp"

#include "report/report_text.hpp"

namespace test_runner {
namespace {

// A line holds at most 87 marks; the progress piece follows the 87th.
constexpr std::uint64_t LINE_PERIOD = 88;
constexpr std::uint64_t MARKS_PER_LINE = 87;

}  // namespace

TerseWriter::TerseWriter(OutputSink& out, ColorTerminal* color, bool /*is_parallel*/,
                         ListLine list_line)
    : out_(out, color), list_line_(list_line) {}

IoStatus TerseWriter::on_test_listed(const TestDescriptor& desc, std::string_view kind) {
    piece_.clear();
    append_listed_line(piece_, desc, kind, list_line_);
    return out_.plain(piece_);
}

IoStatus TerseWriter::on_run_start(std::uint64_t test_count,
                                   std::optional<std::uint64_t> shuffle_seed) {
    test_count_ = test_count;
    return out_.plain(run_header(test_count, shuffle_seed));
}

IoStatus TerseWriter::on_test_timeout(const TestDescriptor& desc) {
    return out_.plain(timeout_line(desc));
}

IoStatus TerseWriter::on_test_result(const CompletedTest& test, const RunTally& /*tally*/) {
    switch (test.result.status) {
        case TestStatus::ok:
            return write_mark(".", color_green);
        case TestStatus::ignored:
            return write_mark("i", color_yellow);
        case TestStatus::failed:
        case TestStatus::failed_with_message:
        case TestStatus::time_limit_exceeded:
            break;
    }
    // A failure line starts on a line of its own.
    if (column_ != 0) {
        TEST_RUNNER_TRY(write_progress());
        column_ = 0;
    }
    ++progress_count_;
    piece_.clear();
    piece_ += test.desc.name;
    piece_ += " --- ";
    out_.add(piece_);
    TEST_RUNNER_TRY(out_.add_colored("FAILED", color_red));
    return out_.plain("\n");
}

IoResult<bool> TerseWriter::on_run_finish(const RunTally& tally) {
    if (tally.show_output)
        TEST_RUNNER_TRY(out_.plain(section_text("successes", tally.successes)));
    // Tests over their time limit count as failed but are listed by the pretty
    // format only.
    if (tally.failed != 0)
        TEST_RUNNER_TRY(out_.plain(section_text("failures", tally.failures)));
    // A flaky test is a mark like any pass; the section names it.
    if (!tally.flaky.empty())
        TEST_RUNNER_TRY(out_.plain(flaky_section_text(tally.flaky)));
    auto verdict = write_summary(out_, tally);
    if (!verdict)
        return verdict;
    if (test_count_ == 1 && tally.ignores.size() == 1 && tally.ignores[0].ignore_message) {
        const TestOutput& ignored = tally.ignores[0];
        std::string line = "test: ";
        line += ignored.desc.name;
        line += ", ignore_message: ";
        line += *ignored.ignore_message;
        line += "\n\n";
        TEST_RUNNER_TRY(out_.plain(line));
    }
    return verdict;
}

IoStatus TerseWriter::write_mark(std::string_view mark, unsigned color) {
    TEST_RUNNER_TRY(out_.colored(mark, color));
    ++progress_count_;
    ++column_;
    if (column_ % LINE_PERIOD == MARKS_PER_LINE) {
        TEST_RUNNER_TRY(write_progress());
        column_ = 0;
    }
    return {};
}

IoStatus TerseWriter::write_progress() {
    piece_.assign(" ");
    append_count(piece_, progress_count_);
    piece_ += '/';
    append_count(piece_, test_count_);
    piece_ += '\n';
    return out_.plain(piece_);
}

}  // namespace test_runner
