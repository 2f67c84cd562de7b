#include "run/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace test_runner {
namespace {

const TestDescriptor TESTS[] = {
    {.name = "alpha::one"},
    {.name = "alpha::two", .ignore = true},
    {.name = "beta::one", .should_panic = ShouldPanic::yes()},
    {.name = "beta::three", .ignore = true, .ignore_message = "slow"},
};

std::vector<std::string> names_of(const std::vector<TestDescriptor>& tests) {
    std::vector<std::string> names;
    for (const auto& t : tests)
        names.emplace_back(std::string(t.name) + (t.ignore ? "(i)" : ""));
    return names;
}

TEST(SelectTests, AppliesFiltersSkipsAndIgnoredOptions) {
    struct Case {
        const char* label;
        RunOptions options;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no filter", {}, {"alpha::one", "alpha::two(i)", "beta::one", "beta::three(i)"}},
        {"substring", {.filters = {"one"}}, {"alpha::one", "beta::one"}},
        {"any filter", {.filters = {"two", "three"}}, {"alpha::two(i)", "beta::three(i)"}},
        {"case-sensitive", {.filters = {"ALPHA"}}, {}},
        {"exact misses part", {.filters = {"alpha"}, .exact = true}, {}},
        {"exact whole name", {.filters = {"beta::one"}, .exact = true}, {"beta::one"}},
        {"skip", {.skip = {"alpha"}}, {"beta::one", "beta::three(i)"}},
        {"exact skip",
         {.exact = true, .skip = {"alpha"}},
         {"alpha::one", "alpha::two(i)", "beta::one", "beta::three(i)"}},
        {"exclude should panic",
         {.exclude_should_panic = true},
         {"alpha::one", "alpha::two(i)", "beta::three(i)"}},
        {"include ignored",
         {.run_ignored = RunIgnored::yes},
         {"alpha::one", "alpha::two", "beta::one", "beta::three"}},
        {"only ignored", {.run_ignored = RunIgnored::only}, {"alpha::two", "beta::three"}},
        {"filter and skip", {.filters = {"beta"}, .skip = {"three"}}, {"beta::one"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names_of(select_tests(TESTS, c.options)), c.expected) << c.label;
    }
}

std::vector<TestDescriptor> many(int n, std::vector<std::string>& storage) {
    storage.clear();
    for (int i = 0; i < n; ++i)
        storage.push_back("test_" + std::to_string(i));
    std::vector<TestDescriptor> tests;
    for (const auto& name : storage)
        tests.push_back({.name = name});
    return tests;
}

TEST(ShuffleTests, SameSeedSameOrderAndAPermutation) {
    std::vector<std::string> storage;
    auto first = many(50, storage);
    auto second = first;
    shuffle_tests(first, 7);
    shuffle_tests(second, 7);
    EXPECT_EQ(names_of(first), names_of(second));
    auto sorted = names_of(first);
    std::sort(sorted.begin(), sorted.end());
    auto original = names_of(many(50, storage));
    std::sort(original.begin(), original.end());
    EXPECT_EQ(sorted, original);
    EXPECT_NE(names_of(first), names_of(many(50, storage)));
}

TEST(ShuffleTests, OrderDependsOnSeedAndNames) {
    std::vector<std::string> storage;
    auto seven = many(20, storage);
    auto eight = seven;
    shuffle_tests(seven, 7);
    shuffle_tests(eight, 8);
    EXPECT_NE(names_of(seven), names_of(eight));

    // One more name changes the hash of the list, and so the whole order.
    std::vector<std::string> storage21;
    auto longer = many(21, storage21);
    shuffle_tests(longer, 7);
    longer.erase(std::remove_if(longer.begin(), longer.end(),
                                [](const TestDescriptor& t) { return t.name == "test_20"; }),
                 longer.end());
    EXPECT_NE(names_of(longer), names_of(seven));
}

TEST(ShuffleTests, HandlesEmptyAndSingle) {
    std::vector<TestDescriptor> none;
    shuffle_tests(none, 1);
    EXPECT_TRUE(none.empty());
    std::vector<TestDescriptor> one = {{.name = "only"}};
    shuffle_tests(one, UINT64_MAX);
    EXPECT_EQ(one[0].name, "only");
}

}  // namespace
}  // namespace test_runner
