// The JUnit document for CI servers, which the run writes to the file that
// XML_OUTPUT_FILE names: indented, every test case with its time, its failure
// apart from its output, ignored tests as skipped ones. Not the report of
// --format junit (junit_format_writer.hpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "report/junit_test_case.hpp"
#include "report/report_writer.hpp"

namespace test_runner {

// Keeps a record of every finished test and writes the whole document when the
// run ends, a test case a write; nothing before. A listing writes nothing. The
// failed tries of a test that ran again follow the convention of Maven
// Surefire: a flakyFailure each when it passed at last, a rerunFailure each
// (after its failure) when it never did; readers that do not know them see a
// plain pass or failure.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <testsuites tests="3" failures="1" errors="0" time="0.012">
//     <testsuite name="PROGRAM" tests="3" failures="1" errors="0" skipped="1" time="0.012">
//       <testcase classname="words" name="counts" time="0.001"/>
//       <testcase classname="words" name="splits" time="0.002">
//         <failure message="FIRST LINE" type="assert">FAILED CHECKS, FAILURE TEXT</failure>
//         <system-out>WHAT THE TEST PRINTED</system-out>
//       </testcase>
//       <testcase classname="PROGRAM" name="online" time="0.000">
//         <skipped message="REASON"/>
//       </testcase>
//       <testcase classname="words" name="flaky" time="0.004">
//         <flakyFailure message="FIRST LINE" type="assert">
//           <stackTrace>FAILURE TEXT OF THE FIRST TRY</stackTrace>
//           <system-out>WHAT THE FIRST TRY PRINTED</system-out>
//         </flakyFailure>
//       </testcase>
//     </testsuite>
//   </testsuites>
class CiJunitDocument final : public ReportWriter {
public:
    // program_name names the suite, and is the class name of the tests that
    // belong to no suite of their own (no "::" in their names).
    CiJunitDocument(OutputSink& out, std::string program_name)
        : out_(out), program_name_(std::move(program_name)) {}

    IoStatus on_test_result(const CompletedTest& test, const RunTally& tally) override;
    IoResult<bool> on_run_finish(const RunTally& tally) override;

private:
    // The lines of one test case, line breaks included.
    std::string case_text(const JunitTestCase& test_case) const;

    OutputSink& out_;
    std::string program_name_;
    std::vector<JunitTestCase> cases_;
};

}  // namespace test_runner
