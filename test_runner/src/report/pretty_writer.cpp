// The default console format.
#include "report/pretty_writer.hpp"

#include <string>

#include "report/report_text.hpp"

namespace test_runner {

// Writes a listing, or a run from its header to its summary, as console text. A test's line is put
// together from pieces added to out_. In serial mode on_test_start sends the name and
// on_test_result completes the line; in parallel mode on_test_result supplies both. The wording
// comes mostly from the shared text functions, and piece_ is scratch space that each user clears
// or assigns before filling.
PrettyWriter::PrettyWriter(OutputSink& out, ColorTerminal* color, bool is_parallel,
                           std::optional<TestTimeOptions> time_options, ListLine list_line)
    : out_(out, color),
      is_parallel_(is_parallel),
      time_options_(time_options),
      list_line_(list_line) {}

IoStatus PrettyWriter::on_test_listed(const TestDescriptor& desc, std::string_view kind) {
    piece_.clear();
    append_listed_line(piece_, desc, kind, list_line_);
    return out_.plain(piece_);
}

IoStatus PrettyWriter::on_list_finish(const ListTally& tally) {
    // The blank line separates the entries from the count, so an empty listing gets the count line
    // alone.
    if (tally.tests != 0 || tally.benchmarks != 0)
        TEST_RUNNER_TRY(out_.plain("\n"));
    return out_.plain(list_count_line(tally));
}

IoStatus PrettyWriter::on_run_start(std::uint64_t test_count,
                                    std::optional<std::uint64_t> shuffle_seed) {
    return out_.plain(run_header(test_count, shuffle_seed));
}

IoStatus PrettyWriter::on_test_start(const TestDescriptor& desc) {
    // In parallel mode the name goes out with the result, so that the lines of
    // tests running at once stay whole.
    if (is_parallel_)
        return {};
    add_name_piece(desc);
    // The name piece has no line break, so it is flushed here to be visible while the test runs.
    return out_.flush();
}

IoStatus PrettyWriter::on_test_timeout(const TestDescriptor& desc) {
    return out_.plain(timeout_line(desc));
}

IoStatus PrettyWriter::on_test_result(const CompletedTest& test, const RunTally& /*tally*/) {
    // The whole line goes out with one write (colour off): in parallel mode
    // the name comes first, in serial mode it is already on screen.
    if (is_parallel_)
        add_name_piece(test.desc);
    TEST_RUNNER_TRY(add_status_word(test));
    // Both are needed: the options hold the thresholds that pick the colour, and a test without an
    // execution time has nothing to print.
    if (time_options_ && test.exec_time) {
        // piece_ may have held the name or the status word of this same line until now, so out_
        // must not keep a view of what it was given.
        piece_.assign(" <");
        append_test_time(piece_, *test.exec_time);
        piece_ += '>';
        const auto color =
            time_piece_color(*test.exec_time, time_options_->threshold_for(test.desc.test_type));
        if (color) {
            TEST_RUNNER_TRY(out_.add_colored(piece_, *color));
        } else {
            out_.add(piece_);
        }
    }
    return out_.plain("\n");
}

IoResult<bool> PrettyWriter::on_run_finish(const RunTally& tally) {
    if (tally.show_output)
        TEST_RUNNER_TRY(write_section(out_, "successes", tally.successes));
    // failed counts ordinary failures and exceeded time limits together, so either list can be
    // empty on its own. Each heading is written only when its list has entries.
    if (tally.failed != 0) {
        if (!tally.failures.empty()) {
            TEST_RUNNER_TRY(write_section(out_, "failures", tally.failures));
        }
        if (!tally.time_limit_failures.empty()) {
            TEST_RUNNER_TRY(
                write_section(out_, "failures (time limit exceeded)", tally.time_limit_failures));
        }
    }
    // A flaky test counts as passed, so this section does not depend on the verdict.
    if (!tally.flaky.empty())
        TEST_RUNNER_TRY(out_.plain(flaky_section_text(tally.flaky)));
    return write_summary(out_, tally);
}

// Leaves the flush to the caller: on_test_start flushes at once, on_test_result adds the rest of
// the line first.
void PrettyWriter::add_name_piece(const TestDescriptor& desc) {
    piece_.clear();
    append_name_piece(piece_, desc);
    out_.add(piece_);
}

// Adds no line break, because the time piece may still follow on the same line.
IoStatus PrettyWriter::add_status_word(const CompletedTest& test) {
    switch (test.result.status) {
        case TestStatus::ok:
            // A pass on try 2 gives "ok" in green, then " (flaky: passed on try 2)" in yellow.
            if (test.try_number() > 1) {
                TEST_RUNNER_TRY(out_.add_colored("ok", color_green));
                piece_.assign(" (flaky: passed on try ");
                piece_ += std::to_string(test.try_number());
                piece_ += ')';
                return out_.add_colored(piece_, color_yellow);
            }
            return out_.add_colored("ok", color_green);
        // The message of failed_with_message is not shown on this line. The run's reporter appends
        // it to the test's output as a note, which the failures section prints.
        case TestStatus::failed:
        case TestStatus::failed_with_message:
            return out_.add_colored("FAILED", color_red);
        case TestStatus::time_limit_exceeded:
            return out_.add_colored("FAILED (time limit exceeded)", color_red);
        case TestStatus::ignored:
            if (!test.result.ignore_message)
                return out_.add_colored("ignored", color_yellow);
            piece_.assign("ignored, ");
            piece_ += *test.result.ignore_message;
            return out_.add_colored(piece_, color_yellow);
    }
    return {};
}

}  // namespace test_runner
