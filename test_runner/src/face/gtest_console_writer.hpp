// The console of the GoogleTest face, in GoogleTest's shape:
//
//   Note: Google Test filter = ini.*
//   [==========] Running 3 tests from 2 test suites.
//   [----------] Global test environment set-up.
//   [ RUN      ] ini.parses
//   [       OK ] ini.parses (0 ms)
//   [ RUN      ] ini.reads_values/plain
//   docs/examples/ini_parser_tests.cpp:40: Failure
//   assertion `left == right` failed
//   ...
//   [  FAILED  ] ini.reads_values/plain (1 ms)
//   [----------] Global test environment tear-down
//   [==========] 3 tests from 2 test suites ran. (2 ms total)
//   [  PASSED  ] 1 test.
//   [  FAILED  ] 1 test, listed below:
//   [  FAILED  ] ini.reads_values/plain
//
//    1 FAILED TEST
//
// Each test's block, from "[ RUN      ]" to its verdict, is written in one
// piece when the test ends, so that the blocks of tests that run in parallel
// never mix. The lines of each suite's start and end are not written: in a
// parallel run the tests of a suite do not end together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io.hpp"
#include "core/test_result.hpp"
#include "face/gtest_failure_text.hpp"

namespace test_runner {

class OutputSink;

struct GtestConsoleStyle {
    bool color = false;
    // --gtest_brief: only failed tests and the summary.
    bool brief = false;
    bool print_time = true;
};

struct GtestIterationStart {
    // Counted from 1; shown when the tests are repeated.
    std::optional<std::int64_t> repeating{};
    std::string filter = "*";
    std::optional<std::uint32_t> seed{};
    std::size_t tests = 0;
    std::size_t suites = 0;
};

struct GtestIterationEnd {
    std::size_t tests = 0;
    std::size_t suites = 0;
    Duration elapsed{};
    std::size_t passed = 0;
    // Full names, in the order of the listing.
    std::vector<std::string> skipped{};
    std::vector<std::string> failed{};
    // Not shown when disabled tests ran too.
    std::size_t disabled = 0;
};

class GtestConsoleWriter {
public:
    GtestConsoleWriter(OutputSink& out, GtestConsoleStyle style);

    IoStatus iteration_start(const GtestIterationStart& start);
    // The block of one finished test.
    IoStatus test_block(std::string_view full_name, const CompletedTest& test,
                        const GtestTestText& text);
    IoStatus iteration_end(const GtestIterationEnd& end);

private:
    enum class Color { red, green, yellow };

    void colored(Color color, std::string_view text);

    OutputSink& out_;
    GtestConsoleStyle style_;
    std::string line_;
};

}  // namespace test_runner
