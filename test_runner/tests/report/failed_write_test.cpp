// Every writer, alone or two through a tee: a write that fails ends the
// operation with its error, and nothing after it is written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recording_terminal.hpp"
#include "report/ci_junit_document.hpp"
#include "report/json_writer.hpp"
#include "report/junit_format_writer.hpp"
#include "report/pretty_writer.hpp"
#include "report/run_reporter.hpp"
#include "report/tee_writer.hpp"
#include "report/terse_writer.hpp"
#include "report_fixtures.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;

// The error code the terminal is told to fail with. The test compares it with the error that comes
// back, so a writer that reported some other error in its place would be caught.
constexpr int WRITE_ERROR = 28;

// Fills both times of a finished test: `exec_time` stays empty when none is given, while
// `measured_time` gets a value either way. With 2 ms given both are 2 ms; with none,
// `measured_time` is 1 ms.
CompletedTest completed(const TestDescriptor& desc, TestResult result, std::string output,
                        std::optional<Duration> exec_time = std::nullopt) {
    CompletedTest test{desc, std::move(result), exec_time, std::move(output)};
    test.measured_time = exec_time.value_or(milliseconds(1));
    return test;
}

// A run with a result of every kind, a timeout notice and output to show.
IoResult<bool> run(ReportWriter& writer) {
    const TestDescriptor passes = {.name = "s::passes"};
    const TestDescriptor ignored = {.name = "s::later", .ignore = true, .ignore_message = "later"};
    const TestDescriptor flaky = {.name = "s::flaky"};
    const TestDescriptor slow = {.name = "s::slow"};
    const TestDescriptor must_fail = {.name = "s::must_fail"};
    // The output has a line of the test's own before the failure text, and `raised` holds the same
    // failure text without its first character, so writers that show either one have something to
    // write.
    CompletedTest failed =
        completed(CHANGES_TEST, TestResult::failed(), "counting\n" + failure_output(CHANGES_NAME));
    failed.raised = RaisedFailure{"assertion `left == right` failed",
                                  failure_output(CHANGES_NAME).substr(1), 9, ""};
    CompletedTest retried = passed_on_try(flaky, 2);
    retried.output = "second\n";

    // The first error must leave this function at once, which is why each step is wrapped in
    // TEST_RUNNER_TRY: a later step would write again and hide where the run stopped. The 6 given
    // to `run_start` counts `passes` and the five tests of the loop.
    RunReporter reporter(writer, nullptr, true);
    reporter.filtered_out(1);
    TEST_RUNNER_TRY(reporter.run_start(6, 7));
    TEST_RUNNER_TRY(reporter.test_start(passes));
    TEST_RUNNER_TRY(reporter.test_timeout(passes));
    TEST_RUNNER_TRY(
        reporter.test_result(completed(passes, TestResult::ok(), "said\n", milliseconds(2))));
    // The loop variable is a copy because the elements of an initializer list are const and could
    // not be moved from. `test_start` reads `test.desc` before the record is moved into
    // `test_result`.
    for (CompletedTest test :
         {failed, completed(ignored, TestResult::ignored("later"), ""), retried,
          completed(slow, TestResult::time_limit_exceeded(), "slow\n", milliseconds(1500)),
          completed(must_fail, TestResult::failed_with_message("test did not fail as expected"),
                    "ran\n")}) {
        TEST_RUNNER_TRY(reporter.test_start(test.desc));
        TEST_RUNNER_TRY(reporter.test_result(std::move(test)));
    }
    // Some of these tests fail, so the caller checks only that a verdict came back, not which one.
    return reporter.run_finish(milliseconds(12));
}

// A listing of two entries, one ignored.
IoResult<bool> listing(ReportWriter& writer) {
    const TestDescriptor tests[] = {MAPPING_TEST,
                                    {.name = "later", .ignore = true, .ignore_message = "why"}};
    // On success the function returns plain true, which gives it the same signature as `run`, so
    // that either can stand in `Case::drive`.
    TEST_RUNNER_TRY(list_tests(writer, tests, nullptr));
    return true;
}

// The writers of a case over the terminal: the last one is driven, and may
// borrow the ones before it.
using Writers = std::vector<std::unique_ptr<ReportWriter>>;

// Takes the pointers as a pack, since a vector's initializer list would have to copy them and a
// unique_ptr cannot be copied. The fold pushes them from left to right, so the last argument ends
// up at `back()`, the writer that is driven.
template <class... Made>
Writers writers(std::unique_ptr<Made>... made) {
    Writers all;
    (all.push_back(std::move(made)), ...);
    return all;
}

// The tee is built while `first` and `second` still own their writers. Moving the pointers into
// the vector afterwards leaves the writers where they are on the heap, so the tee's references
// stay good as long as the vector lives. The tee goes last because the last one is driven.
Writers tee_of(std::unique_ptr<ReportWriter> first, std::unique_ptr<ReportWriter> second) {
    auto tee = std::make_unique<TeeWriter>(*first, *second);
    return writers(std::move(first), std::move(second), std::move(tee));
}

// `make` is called anew for each terminal, so no writer carries state from one attempt into the
// next. `drive` is `run` or `listing`.
struct Case {
    const char* label;
    std::function<Writers(RecordingTerminal&)> make;
    IoResult<bool> (*drive)(ReportWriter&);
};

// The lambdas are called after this function has returned, so the one that needs `times` captures
// it by value; a reference would dangle.
std::vector<Case> cases() {
    TestTimeOptions times;
    times.unit = {milliseconds(1), milliseconds(2)};
    return {
        {"pretty, colour on, serial, with times",
         [times](RecordingTerminal& t) {
             // With colour on, the terminal is passed twice, as the place for the text and for the
             // colour, so one recorder stands behind both. The cases without colour pass null for
             // the second.
             return writers(std::make_unique<PrettyWriter>(t, &t, false, times));
         },
         run},
        {"pretty, colour off, parallel",
         [](RecordingTerminal& t) {
             return writers(std::make_unique<PrettyWriter>(t, nullptr, true, std::nullopt));
         },
         run},
        {"pretty listing",
         [](RecordingTerminal& t) {
             return writers(std::make_unique<PrettyWriter>(t, nullptr, false, std::nullopt));
         },
         listing},
        {"terse, colour on",
         [](RecordingTerminal& t) { return writers(std::make_unique<TerseWriter>(t, &t, true)); },
         run},
        {"terse, colour off",
         [](RecordingTerminal& t) {
             return writers(std::make_unique<TerseWriter>(t, nullptr, false));
         },
         run},
        {"terse listing",
         [](RecordingTerminal& t) {
             return writers(std::make_unique<TerseWriter>(t, nullptr, false));
         },
         listing},
        {"json", [](RecordingTerminal& t) { return writers(std::make_unique<JsonWriter>(t)); },
         run},
        {"json listing",
         [](RecordingTerminal& t) { return writers(std::make_unique<JsonWriter>(t)); }, listing},
        {"junit format",
         [](RecordingTerminal& t) { return writers(std::make_unique<JunitFormatWriter>(t)); }, run},
        {"CI document",
         [](RecordingTerminal& t) { return writers(std::make_unique<CiJunitDocument>(t, "prog")); },
         run},
        // Both write for every event: a failure in the first one's part
        // leaves the second one's out, and the second one's error comes back
        // after the first one wrote.
        {"tee of pretty and json",
         [](RecordingTerminal& t) {
             return tee_of(std::make_unique<PrettyWriter>(t, nullptr, true, std::nullopt),
                           std::make_unique<JsonWriter>(t));
         },
         run},
        {"tee of the console and the CI document, as a run with XML_OUTPUT_FILE",
         [](RecordingTerminal& t) {
             return tee_of(std::make_unique<TerseWriter>(t, &t, true),
                           std::make_unique<CiJunitDocument>(t, "prog"));
         },
         run},
    };
}

// Each operation of the whole run fails in turn, alone: the error comes back,
// and the events are those before it, nothing after.
TEST(FailedWrite, EndsTheOperationWithItsError) {
    for (const Case& c : cases()) {
        // A run without failures first gives the full list of events, and its length sets how many
        // attempts follow. It has to succeed, or the operations after its end would go untested.
        RecordingTerminal reference;
        const Writers reference_writers = c.make(reference);
        ASSERT_TRUE(c.drive(*reference_writers.back()).has_value()) << c.label;
        const std::vector<std::string> full = reference.events();
        // An empty list would let the loop below run zero times and the case pass without a check.
        ASSERT_FALSE(full.empty()) << c.label;
        for (std::size_t n = 0; n < full.size(); ++n) {
            RecordingTerminal terminal;
            // Operations count from 0, and only this one fails. With events A, B, C and n = 1 the
            // terminal must end up holding just A; a writer that carried on after the error would
            // add C, since that operation would succeed again.
            terminal.fail_operation(n, WRITE_ERROR);
            const Writers failing = c.make(terminal);
            const IoResult<bool> verdict = c.drive(*failing.back());
            // Stops here when there is no error, because the next line reads `error()`.
            ASSERT_FALSE(verdict.has_value()) << c.label << ", operation " << n;
            EXPECT_EQ(verdict.error(), IoError{WRITE_ERROR}) << c.label << ", operation " << n;
            // The first n events of the reference run; for n = 0 the list is empty. The operation
            // that failed is not among them.
            EXPECT_EQ(terminal.events(),
                      std::vector<std::string>(full.begin(), full.begin() + static_cast<long>(n)))
                << c.label << ", operation " << n;
        }
    }
}

}  // namespace
}  // namespace test_runner
