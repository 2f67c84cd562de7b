// The console of the GoogleTest face.
#include "face/gtest_console_writer.hpp"

#include <chrono>

#include "core/sinks.hpp"
#include "face/gtest_run_record.hpp"

namespace test_runner {

namespace {

// Writes the console report of a run as blocks of text: the opening of an iteration, one block per
// finished test, and the closing summary. Unless brief mode leaves a block out, the call for it
// clears line_, builds the block there and hands it to the sink in one write. As line_ is shared
// and has no lock, calls on one writer must not overlap. Times are cut down to whole milliseconds,
// so 1.9 ms shows as 1.
std::string milliseconds(Duration time) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time).count());
}

}  // namespace

GtestConsoleWriter::GtestConsoleWriter(OutputSink& out, GtestConsoleStyle style)
    : out_(out), style_(style) {}

// Appends to line_ and writes nothing itself. The reset sequence after the text keeps the color
// from running on into what follows.
void GtestConsoleWriter::colored(Color color, std::string_view text) {
    if (!style_.color) {
        line_ += text;
        return;
    }
    switch (color) {
        case Color::red:
            line_ += "\033[0;31m";
            break;
        case Color::green:
            line_ += "\033[0;32m";
            break;
        case Color::yellow:
            line_ += "\033[0;33m";
            break;
    }
    line_ += text;
    line_ += "\033[m";
}

IoStatus GtestConsoleWriter::iteration_start(const GtestIterationStart& start) {
    if (style_.brief)
        return {};
    line_.clear();
    if (start.repeating)
        line_ +=
            "\nRepeating all tests (iteration " + std::to_string(*start.repeating) + ") . . .\n\n";
    if (start.filter != "*")
        colored(Color::yellow, "Note: Google Test filter = " + start.filter + "\n");
    if (start.seed)
        colored(Color::yellow, "Note: Randomizing tests' orders with a seed of " +
                                   std::to_string(*start.seed) + " .\n");
    colored(Color::green, "[==========] ");
    line_ += "Running " + gtest_count(start.tests, "test") + " from " +
             gtest_count(start.suites, "test suite") + ".\n";
    colored(Color::green, "[----------] ");
    line_ += "Global test environment set-up.\n";
    return out_.write(line_);
}

IoStatus GtestConsoleWriter::test_block(std::string_view full_name, const CompletedTest& test,
                                        const GtestTestText& text) {
    const bool failed = test.result.counts_as_failed();
    const bool skipped = test.result.status == TestStatus::ignored;
    // In brief mode a passed or skipped test leaves no trace here; a failed one still gets its
    // text and verdict, without the RUN line.
    if (style_.brief && !failed)
        return {};
    line_.clear();
    if (!style_.brief) {
        colored(Color::green, "[ RUN      ] ");
        line_ += full_name;
        line_ += '\n';
    }
    if (skipped) {
        line_ += std::string(test.desc.source_path) + ":" + std::to_string(test.desc.start_line) +
                 ": Skipped\n" + test.result.ignore_message.value_or("") + "\n";
    }
    line_ += text.console;
    // Failure is asked first, so a result that counts as failed never gets the SKIPPED tag.
    if (failed)
        colored(Color::red, "[  FAILED  ] ");
    else if (skipped)
        colored(Color::green, "[  SKIPPED ] ");
    else
        colored(Color::green, "[       OK ] ");
    line_ += full_name;
    if (style_.print_time)
        line_ += " (" + milliseconds(test.measured_time) + " ms)";
    line_ += '\n';
    return out_.write(line_);
}

IoStatus GtestConsoleWriter::iteration_end(const GtestIterationEnd& end) {
    line_.clear();
    if (!style_.brief) {
        colored(Color::green, "[----------] ");
        line_ += "Global test environment tear-down\n";
    }
    colored(Color::green, "[==========] ");
    line_ +=
        gtest_count(end.tests, "test") + " from " + gtest_count(end.suites, "test suite") + " ran.";
    if (style_.print_time)
        line_ += " (" + milliseconds(end.elapsed) + " ms total)";
    line_ += '\n';
    // The passed line is written even when the count is 0, and in brief mode too.
    colored(Color::green, "[  PASSED  ] ");
    line_ += gtest_count(end.passed, "test") + ".\n";
    if (!end.skipped.empty()) {
        colored(Color::green, "[  SKIPPED ] ");
        line_ += gtest_count(end.skipped.size(), "test") + ", listed below:\n";
        for (const std::string& name : end.skipped) {
            colored(Color::green, "[  SKIPPED ] ");
            line_ += name + "\n";
        }
    }
    if (!end.failed.empty()) {
        colored(Color::red, "[  FAILED  ] ");
        line_ += gtest_count(end.failed.size(), "test") + ", listed below:\n";
        for (const std::string& name : end.failed) {
            colored(Color::red, "[  FAILED  ] ");
            line_ += name + "\n";
        }
        const std::string count = std::to_string(end.failed.size());
        // Pads the count to two columns: 1 becomes " 1", while 12 gets no space. The size is
        // tested first because 2 - count.size() is unsigned and would wrap around for a count of
        // three digits.
        line_ += "\n" + std::string(count.size() < 2 ? 2 - count.size() : 0, ' ') + count +
                 (end.failed.size() == 1 ? " FAILED TEST\n" : " FAILED TESTS\n");
    }
    if (end.disabled > 0) {
        // After failures the count of failed tests already closes the summary; without them a
        // blank line sets this note apart.
        if (end.failed.empty())
            line_ += '\n';
        colored(Color::yellow, "  YOU HAVE " + std::to_string(end.disabled) +
                                   (end.disabled == 1 ? " DISABLED TEST" : " DISABLED TESTS") +
                                   "\n\n");
    }
    // The flush comes once per iteration, after the summary. When the write fails, its error is
    // returned and no flush is tried.
    if (auto status = out_.write(line_); !status)
        return status;
    return out_.flush();
}

}  // namespace test_runner
