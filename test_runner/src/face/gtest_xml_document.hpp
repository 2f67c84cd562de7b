// GoogleTest's XML documents: the listing (--gtest_list_tests with
// --gtest_output=xml:PATH) and the run's results (--gtest_output=xml:PATH).
//
//   <testsuites tests="3" failures="1" disabled="1" errors="0" time="0.012"
//               timestamp="2024-05-01T09:30:00.125" name="AllTests">
//     <testsuite name="ini" tests="3" failures="1" disabled="1" skipped="0"
//                errors="0" time="0.012" timestamp="...">
//       <testcase name="parses" file="docs/examples/ini_parser_tests.cpp" line="12"
//                 status="run" result="completed" time="0" timestamp="..." classname="ini" />
//       <testcase name="reads" ... status="run" result="completed" ...>
//         <failure message="docs/examples/ini_parser_tests.cpp:40&#x0A;..." type="">...</failure>
//       </testcase>
//       <testcase name="DISABLED_old" ... status="notrun" result="suppressed" ... />
//
// A test that skipped itself is status="run" result="skipped" with a skipped
// element; every failure of a test is a failure element whose message begins
// with its "{file}:{line}". The listing has the same elements with the name,
// file and line of each test only.
#pragma once

#include <span>
#include <string>

#include "face/gtest_run_record.hpp"

namespace test_runner {

std::string gtest_xml_listing(std::span<const GtestSuite> suites);
std::string gtest_xml_results(const GtestRunRecord& run);

}  // namespace test_runner
