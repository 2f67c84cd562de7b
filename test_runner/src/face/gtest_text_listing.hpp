// The text listing of --gtest_list_tests, GoogleTest's: each suite's name and a
// dot on a line, then each of its tests indented by two spaces.
//
//   ini.
//     parses_sections
//     reads_values/plain
//     DISABLED_reads_includes
#pragma once

#include <span>
#include <string>

#include "face/gtest_run_record.hpp"

namespace test_runner {

std::string gtest_text_listing(std::span<const GtestSuite> suites);

}  // namespace test_runner
