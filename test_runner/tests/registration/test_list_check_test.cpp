/*
 * Feeds hand-built descriptor lists to test_list_problem and compares each answer with an expected
 * text, where std::nullopt means that the list is accepted. The rows pin the exact wording of the
 * messages, and also which problem is named when a list has more than one. One loop runs them in
 * order and labels a mismatch with the row's own description.
 */
#include "program/test_list_check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace test_runner {
namespace {

// The rows need only a function that is set; a descriptor that leaves test_fn out is about the
// missing function itself.
void body() {}

TEST(TestListProblem, RefusesRepeatedNamesMissingFunctionsAndUnlistableNames) {
    struct Case {
        const char* label;
        std::vector<TestDescriptor> tests;
        std::optional<std::string> expected;
    };
    // Two rows hold two problems each and so fix the precedence: with a repeated `a` and a later
    // `b` that has no function or holds a line break, the answer names `b`. Among repeats the
    // smallest name wins, not the first found: z, z, m, m gives `m`.
    const std::vector<Case> cases = {
        {"empty list", {}, std::nullopt},
        {"distinct names",
         {{.name = "a", .test_fn = body}, {.name = "b", .test_fn = body}},
         std::nullopt},
        {"sorted repeat",
         {{.name = "a", .test_fn = body},
          {.name = "b", .test_fn = body},
          {.name = "b", .test_fn = body}},
         "more than one test is named `b`"},
        {"unsorted repeat apart",
         {{.name = "c", .test_fn = body},
          {.name = "a", .test_fn = body},
          {.name = "c", .test_fn = body}},
         "more than one test is named `c`"},
        {"first repeat in name order",
         {{.name = "z", .test_fn = body},
          {.name = "z", .test_fn = body},
          {.name = "m", .test_fn = body},
          {.name = "m", .test_fn = body}},
         "more than one test is named `m`"},
        {"names differing in case are distinct",
         {{.name = "a", .test_fn = body}, {.name = "A", .test_fn = body}},
         std::nullopt},
        {"no function",
         {{.name = "a", .test_fn = body}, {.name = "b"}},
         "test `b` has no test function"},
        {"missing function before a repeat",
         {{.name = "a", .test_fn = body}, {.name = "a", .test_fn = body}, {.name = "b"}},
         "test `b` has no test function"},
        {"empty name",
         {{.name = "a", .test_fn = body}, {.name = "", .test_fn = body}},
         "a test has an empty name"},
        {"line break in a name, before a repeat",
         {{.name = "a", .test_fn = body},
          {.name = "a", .test_fn = body},
          {.name = "b\nc", .test_fn = body}},
         "the name of test \"b\\nc\" holds a line break"},
        {"carriage return in a name",
         {{.name = "b\rc", .test_fn = body}},
         "the name of test \"b\\rc\" holds a line break"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(test_list_problem(c.tests), c.expected) << c.label;
}

}  // namespace
}  // namespace test_runner
