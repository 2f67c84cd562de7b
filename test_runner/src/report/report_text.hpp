// Texts that both console formats share: times, counts, the name piece, the
// end-of-run sections, the summary and the listing's count line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io.hpp"
#include "core/test_result.hpp"
#include "report/console_output.hpp"
#include "report/report_writer.hpp"
#include "test_runner/test_descriptor.hpp"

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

// The section of the tests that passed on a later try: "\nflaky tests:\n",
// then "    NAME (passed on try N)\n" for each, the names in byte order. Empty
// when no test was flaky.
std::string flaky_section_text(const std::vector<FlakyTest>& flaky);

// The last line of a listing: "N tests, M benchmarks\n" (singular for 1).
std::string list_count_line(const ListTally& tally);

// What a console listing's entry line holds. The line with the test's type,
// "NAME: KIND TYPE\n", is for programs that read the listing (the CTest
// discovery of the package's TestRunnerDiscover module): the type ends the line,
// so a reader takes it and the kind word off the end and keeps the rest, which
// may hold ": " itself, as the name. TYPE is "unit", "integration", "doc" or
// "unknown". With the place too, a second line follows each entry's:
// "    at FILE:LINE\n", where the test is declared.
enum class ListLine { plain, with_test_type, with_type_and_place };

// The environment setting that asks for ListLine::with_test_type.
inline constexpr std::string_view LIST_TYPES_SETTING = "TEST_RUNNER_LIST_TYPES";
// With the one above: asks for ListLine::with_type_and_place.
inline constexpr std::string_view LIST_PLACES_SETTING = "TEST_RUNNER_LIST_PLACES";

// The console listing's line of one entry: "NAME: KIND\n", or with the type.
void append_listed_line(std::string& out, const TestDescriptor& desc, std::string_view kind,
                        ListLine shape);

}  // namespace test_runner
