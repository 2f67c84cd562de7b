// Descriptors and captured outputs shared by the console-format tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "core/test_result.hpp"
#include "test_runner/test_descriptor.hpp"

namespace test_runner {

inline constexpr std::string_view MAPPING_NAME =
    "github_ingest_mapping_skips_invalid_rows_and_emits_warnings";
inline constexpr std::string_view CHANGES_NAME =
    "github_ingest_tests_computes_new_changed_and_removed_recipients";

inline constexpr TestDescriptor MAPPING_TEST = {.name = MAPPING_NAME,
                                                .test_type = TestType::integration};
inline constexpr TestDescriptor CHANGES_TEST = {.name = CHANGES_NAME,
                                                .test_type = TestType::integration};

// The text with "{M}" replaced by the first test's name and "{C}" by the
// second's, so that expected reports read as they are printed.
inline std::string with_names(std::string text) {
    for (const auto& [mark, name] : {std::pair{std::string_view("{M}"), MAPPING_NAME},
                                     std::pair{std::string_view("{C}"), CHANGES_NAME}}) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            text.replace(at, mark.size(), name);
            at += name.size();
        }
    }
    return text;
}

// What a failing test leaves in its captured output: an empty line, the
// thread's failure line and the message.
inline std::string failure_output(std::string_view name) {
    return "\nthread '" + std::string(name) +
           "' (7) panicked at crates/service/tests/github_ingest_tests.cpp:40:5:\n"
           "assertion `left == right` failed\n  left: 1\n right: 2\n";
}

// The record of a test that passed on the given try, after as many failed ones
// (TEST_RUNNER_RETRIES).
inline CompletedTest passed_on_try(const TestDescriptor& desc, std::size_t passed_on) {
    CompletedTest test{desc, TestResult::ok(), std::nullopt, ""};
    test.earlier_tries.resize(passed_on - 1, FailedTry{TestResult::failed(), "failed\n", {}, {}});
    return test;
}

}  // namespace test_runner
