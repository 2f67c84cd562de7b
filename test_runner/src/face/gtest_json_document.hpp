// GoogleTest's JSON documents: the listing (--gtest_list_tests with
// --gtest_output=json:PATH) and the run's results (--gtest_output=json:PATH).
// The same fields as the XML documents (gtest_xml_document.hpp): "testsuites"
// holds the suites, each suite's "testsuite" its tests; times are "0.012s",
// timestamps UTC ("2024-05-01T07:30:00Z"), status "RUN" or "NOTRUN", result
// "COMPLETED", "SKIPPED" or "SUPPRESSED", and each failure is
// {"failure": "{file}:{line}\n{text}", "type": ""}.
#pragma once

#include <span>
#include <string>

#include "face/gtest_run_record.hpp"

namespace test_runner {

std::string gtest_json_listing(std::span<const GtestSuite> suites);
std::string gtest_json_results(const GtestRunRecord& run);

}  // namespace test_runner
