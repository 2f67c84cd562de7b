// A finished test's failures as GoogleTest shows them: each with its place,
// "{file}:{line}: Failure" and then our failure text, in the test's output
// where our failure text stood.
//
// The places come from the texts that our reports print: "check failed at
// {file}:{line}:{col}:" for a failed check that let the test go on, and
// "panicked at {file}:{line}:{col}:" for the failure that ended it. A failure
// without a place of its own (a crash under supervision, a should_panic test
// that did not fail) takes the test's declaration. The failure that a test
// gets only because checks failed ("2 checks failed") is left out: the checks
// themselves are its failures, as in GoogleTest.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/test_result.hpp"

namespace test_runner {

struct GtestFailure {
    std::string file;
    std::size_t line = 0;
    // Our failure text without the line of its place; no final line break.
    std::string message;

    // "{file}:{line}", how GoogleTest's documents begin a failure's message.
    std::string place() const { return file + ":" + std::to_string(line); }

    friend bool operator==(const GtestFailure&, const GtestFailure&) = default;
};

struct GtestTestText {
    // In the order they happened.
    std::vector<GtestFailure> failures;
    // What the console shows between "[ RUN      ]" and the verdict: the
    // captured output with each failure as "{file}:{line}: Failure\n{message}\n"
    // in place of our failure text; empty or ending in a line break.
    std::string console;
};

// For a test whose result counts as failed; a passed or skipped test keeps its
// output as it is, with no failures.
GtestTestText gtest_test_text(const CompletedTest& test);

}  // namespace test_runner
