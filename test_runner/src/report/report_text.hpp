// Texts that both console formats share: times, counts, the name piece, the
// end-of-run sections, the summary and the listing's count line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/console_output.hpp"
#include "core/io.hpp"
#include "report/report_writer.hpp"
#include "test_runner/test_descriptor.hpp"
#include "core/test_result.hpp"

namespace test_runner {

// The count in unsigned decimal.
void append_count(std::string& out, std::uint64_t count);

// A test's execution time: the seconds with three decimals, then "s" ("0.012s").
void append_test_time(std::string& out, Duration time);
std::string test_time_text(Duration time);

// The run's wall time: the seconds with two decimals, then "s" ("0.01s").
std::string run_time_text(Duration time);

// The colour of the time piece " <0.012s>": red at or over the critical time,
// yellow at or over the warn time, none (plain) below both.
std::optional<unsigned> time_piece_color(Duration time, const TimeThreshold& threshold);

// "test NAME ... ", with " - " and the test mode before " ... " when the test
// is not ignored and has one.
void append_name_piece(std::string& out, const TestDescriptor& desc);

// The run header of both console formats: "\nrunning N tests\n" ("test" for
// 1), with " (shuffle seed: S)" before the line break when there is a seed.
std::string run_header(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed);

// "test NAME has been running for over 60 seconds\n".
std::string timeout_line(const TestDescriptor& desc);

// ". P passed; F failed; I ignored; M measured; N filtered out".
std::string summary_counts_text(const RunTally& tally);

// The summary, from "\ntest result: " to its closing "\n\n"; returns the verdict
// (true exactly when nothing failed).
IoResult<bool> write_summary(ConsoleOutput& out, const RunTally& tally);

// A section of the end-of-run report as one text: the heading line, the output
// block of every entry that printed something, the heading line again, and the
// names in byte order.
std::string section_text(std::string_view heading, const std::vector<TestOutput>& entries);

// The same section, written piece by piece.
IoStatus write_section(ConsoleOutput& out, std::string_view heading,
                       const std::vector<TestOutput>& entries);

// The last line of a listing: "N tests, M benchmarks\n" (singular for 1).
std::string list_count_line(const ListTally& tally);

// The console listing's line of one entry: "NAME: KIND\n".
void append_listed_line(std::string& out, const TestDescriptor& desc, std::string_view kind);

}  // namespace test_runner
