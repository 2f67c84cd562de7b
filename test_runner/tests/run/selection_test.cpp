/*
 * Checks how the tests of a run are chosen and ordered. select_tests narrows a list to pointers to
 * its entries, and keep_shard or shuffle_tests then changes that list of pointers in place. The
 * descriptors stay untouched, so whether an ignored test will run after all is worked out
 * separately, by clears_ignore and as_selected. Since the pointers refer to the caller's list, it
 * must outlive the selection.
 */
#include "run/selection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace test_runner {
namespace {

// Rows below depend on the positions as well as the names: the shard cases number these entries
// from 0, and one test takes the addresses of entries 2 and 3. A new entry would change many
// expected lists.
const TestDescriptor TESTS[] = {
    {.name = "alpha::one"},
    {.name = "alpha::two", .ignore = true},
    {.name = "beta::one", .should_panic = ShouldPanic::yes()},
    {.name = "beta::three", .ignore = true, .ignore_message = "slow"},
};

// Names in order, "(i)" marking a test that the run would see as ignored.
std::vector<std::string> names_of(const std::vector<const TestDescriptor*>& tests,
                                  bool ignore_cleared = false) {
    // The ignore flag is read from the descriptor that as_selected returns, because the listed one
    // keeps its flag even when the options make ignored tests run.
    std::vector<std::string> names;
    for (const TestDescriptor* t : tests) {
        const TestDescriptor seen = as_selected(*t, ignore_cleared);
        names.emplace_back(std::string(seen.name) + (seen.ignore ? "(i)" : ""));
    }
    return names;
}

TEST(SelectTests, AppliesFiltersSkipsAndIgnoredOptions) {
    struct Case {
        const char* label;
        RunOptions options;
        std::vector<std::string> expected;
    };
    // Several filters are alternatives, and a skip removes a test that a filter has let in. The
    // exact option governs skips too: "alpha" is no whole name, so the exact skip removes nothing.
    // With yes or only, the "(i)" marks disappear, as those tests will run.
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
        EXPECT_EQ(names_of(select_tests(TESTS, c.options), clears_ignore(c.options)), c.expected)
            << c.label;
    }
}

// n tests named test_0, test_1, ..., and the list of pointers to them that a selection of
// all of them gives.
struct Many {
    // Descriptor names are views into these strings, and the pointers in order lead into tests.
    // Each vector is therefore filled completely before the next one refers to it; filling them in
    // a single loop would leave dangling views and pointers whenever a vector grew. A copy of the
    // struct would still point into the original.
    std::vector<std::string> names;
    std::vector<TestDescriptor> tests;
    std::vector<const TestDescriptor*> order;

    explicit Many(int n) {
        for (int i = 0; i < n; ++i)
            names.push_back("test_" + std::to_string(i));
        for (const auto& name : names)
            tests.push_back({.name = name});
        for (const auto& test : tests)
            order.push_back(&test);
    }
};

TEST(ShuffleTests, SameSeedSameOrderAndAPermutation) {
    const Many fifty(50);
    // Only the pointers are copied, so both shuffles start from the same order.
    auto first = fifty.order;
    auto second = fifty.order;
    shuffle_tests(first, 7);
    shuffle_tests(second, 7);
    EXPECT_EQ(names_of(first), names_of(second));
    // Sorting both sides removes the order, so equality means that no test was lost or doubled.
    auto sorted = names_of(first);
    std::sort(sorted.begin(), sorted.end());
    auto original = names_of(fifty.order);
    std::sort(original.begin(), original.end());
    EXPECT_EQ(sorted, original);
    EXPECT_NE(names_of(first), names_of(fifty.order));
}

TEST(ShuffleTests, OrderDependsOnSeedAndNames) {
    const Many twenty(20);
    auto seven = twenty.order;
    auto eight = twenty.order;
    shuffle_tests(seven, 7);
    shuffle_tests(eight, 8);
    EXPECT_NE(names_of(seven), names_of(eight));

    // One more name changes the hash of the list, and so the whole order.
    const Many twenty_one(21);
    auto longer = twenty_one.order;
    shuffle_tests(longer, 7);
    // Without the extra test, both lists hold the same 20 names and only their order can differ.
    // Left in, it would make the lists unequal by length alone and the check would prove nothing.
    longer.erase(std::remove_if(longer.begin(), longer.end(),
                                [](const TestDescriptor* t) { return t->name == "test_20"; }),
                 longer.end());
    EXPECT_NE(names_of(longer), names_of(seven));
}

// With no or one test there is nothing to swap. The largest possible seed is tried as well.
TEST(ShuffleTests, HandlesEmptyAndSingle) {
    std::vector<const TestDescriptor*> none;
    shuffle_tests(none, 1);
    EXPECT_TRUE(none.empty());
    const TestDescriptor only{.name = "only"};
    std::vector<const TestDescriptor*> one = {&only};
    shuffle_tests(one, UINT64_MAX);
    EXPECT_EQ(one[0], &only);
}

TEST(KeepShard, TakesEveryTotalthTestFromTheIndex) {
    struct Case {
        const char* label;
        RunOptions options;
        Shard shard;
        std::vector<std::string> expected;
    };
    // A shard is an index and a total, and it keeps the tests whose number modulo the total equals
    // the index. Of four tests, {1, 3} keeps only number 1, as the next would be 4, while {0, 3}
    // keeps 0 and 3.
    const std::vector<Case> cases = {
        {"one shard keeps all",
         {},
         {0, 1},
         {"alpha::one", "alpha::two(i)", "beta::one", "beta::three(i)"}},
        {"first of two", {}, {0, 2}, {"alpha::one", "beta::one"}},
        {"second of two", {}, {1, 2}, {"alpha::two(i)", "beta::three(i)"}},
        {"second of three", {}, {1, 3}, {"alpha::two(i)"}},
        {"first of three", {}, {0, 3}, {"alpha::one", "beta::three(i)"}},
        {"more shards than tests", {}, {4, 5}, {}},
        // The selected tests are numbered, not the whole list: the filter leaves
        // alpha::two and beta::three as numbers 0 and 1.
        {"numbered after filters", {.filters = {"two", "three"}}, {0, 2}, {"alpha::two(i)"}},
        {"numbered after filters, second",
         {.filters = {"two", "three"}},
         {1, 2},
         {"beta::three(i)"}},
        {"numbered after skips",
         {.skip = {"alpha::one"}},
         {0, 2},
         {"alpha::two(i)", "beta::three(i)"}},
        {"numbered after ignored selection",
         {.run_ignored = RunIgnored::only},
         {1, 2},
         {"beta::three"}},
        {"nothing selected", {.filters = {"none"}}, {0, 2}, {}},
    };
    for (const auto& c : cases) {
        std::vector<const TestDescriptor*> selected = select_tests(TESTS, c.options);
        keep_shard(selected, c.shard);
        EXPECT_EQ(names_of(selected, clears_ignore(c.options)), c.expected) << c.label;
    }
}

TEST(KeepShard, EveryTestRunsInExactlyOneShard) {
    const Many tests(23);
    const std::vector<RunOptions> selections = {
        {},
        {.filters = {"1"}},
        {.filters = {"test_2", "test_7"}},
        {.skip = {"3"}},
        {.filters = {"test_5"}, .exact = true},
    };
    for (const RunOptions& options : selections) {
        const auto selected = select_tests(tests.tests, options);
        // The last total exceeds the 23 tests, so some shards must come out empty.
        for (const std::uint64_t total : {1U, 2U, 3U, 7U, 23U, 40U}) {
            std::vector<std::string> union_of_shards;
            for (std::uint64_t index = 0; index < total; ++index) {
                auto shard = selected;
                keep_shard(shard, {index, total});
                const auto names = names_of(shard);
                // Each shard keeps list order, and the shards differ in size by one at most.
                EXPECT_TRUE(std::is_sorted(shard.begin(), shard.end()));
                // For 23 tests in 7 shards the quotient is 3, so sizes must be 3 or 4: shards 0
                // and 1 get four tests and the others three.
                EXPECT_LE(shard.size(), selected.size() / total + 1);
                EXPECT_GE(shard.size(), selected.size() / total);
                union_of_shards.insert(union_of_shards.end(), names.begin(), names.end());
            }
            std::sort(union_of_shards.begin(), union_of_shards.end());
            auto all = names_of(selected);
            std::sort(all.begin(), all.end());
            // The shards were joined as a list, not a set, so a test that landed in two of them
            // would show up as a duplicate.
            EXPECT_EQ(union_of_shards, all) << "total " << total;
        }
    }
}

TEST(SelectTests, PointsIntoTheListInsteadOfCopying) {
    const auto selected = select_tests(TESTS, RunOptions{.filters = {"beta"}});
    ASSERT_EQ(selected.size(), 2U);
    // Comparing addresses, not names, is what tells an entry of the list from a copy of it.
    EXPECT_EQ(selected[0], &TESTS[2]);
    EXPECT_EQ(selected[1], &TESTS[3]);
}

}  // namespace
}  // namespace test_runner
