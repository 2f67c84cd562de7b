// The in-memory row source: registration, replacement and independent fetches.
#include "sync/in_memory_row_source.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ingest_test_support.hpp"

namespace {

namespace gi = service::sync::github_ingest;
using ingest_test::describe;
using ingest_test::make_row;

// Checks gi::InMemoryRowSource, which stores row lists under a pair of locator texts and hands
// them out through fetch_rows. Sources are built by chaining with_rows, and fetched_text turns
// either outcome of a fetch into one string, which the tests compare with the description of the
// expected rows. The cases cover exact matching of the pair, replacement, independence of copies
// and ownership of the key texts. The last test covers the hash of the locator key.
std::vector<gi::SourceRow> sample_rows() {
    // The id "r1" appears twice and "r2" has no columns, so a source that merged rows by id or
    // dropped empty ones would fail the comparison.
    return {make_row("r1", {{"github_profile_url", "https://github.com/a"}, {"Title", "A"}}),
            make_row("r2", {}), make_row("r1", {{"discord_username", std::string(40, 'd')}})};
}

// A registered empty list gives "" and a missing one "NotFound", so the two stay distinct. The
// parameter is the RowSource interface, so the fetch goes through it.
std::string fetched_text(const gi::RowSource& source, std::string_view first,
                         std::string_view second) {
    const auto rows = source.fetch_rows(first, second);
    return rows ? describe(*rows) : gi::debug_text(rows.error());
}

TEST(InMemoryRowSource, FreshSourceFindsNothing) {
    const gi::InMemoryRowSource source;
    EXPECT_TRUE(source.rows_by_locator.empty());
    EXPECT_EQ(fetched_text(source, "p", "v"), "NotFound");
    EXPECT_EQ(fetched_text(source, "", ""), "NotFound");
}

TEST(InMemoryRowSource, FetchReturnsTheRegisteredRowsInOrder) {
    const auto source = gi::InMemoryRowSource{}.with_rows("p", "v", sample_rows());
    EXPECT_EQ(fetched_text(source, "p", "v"), describe(sample_rows()));
}

struct LocatorCase {
    const char* name;
    std::string first;
    std::string second;
};

class InMemoryRowSourceMiss : public ::testing::TestWithParam<LocatorCase> {};

TEST_P(InMemoryRowSourceMiss, OnlyTheExactPairMatches) {
    const auto source = gi::InMemoryRowSource{}.with_rows("p", "v", sample_rows());
    EXPECT_EQ(fetched_text(source, GetParam().first, GetParam().second), "NotFound");
}

// "pv" with "" and "" with "pv" join to the same text as "p" with "v", so a key made by plain
// concatenation would match them wrongly. The last case needs the length 2 to keep its NUL byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, InMemoryRowSourceMiss,
    ::testing::Values(LocatorCase{"swapped", "v", "p"}, LocatorCase{"upper_case", "P", "v"},
                      LocatorCase{"padded", " p", "v"}, LocatorCase{"second_padded", "p", "v "},
                      LocatorCase{"joined_first", "pv", ""}, LocatorCase{"joined_second", "", "pv"},
                      LocatorCase{"first_only", "p", ""},
                      LocatorCase{"with_nul", "p", std::string("v\0", 2)}),
    ingest_test::CaseName());

TEST(InMemoryRowSource, EmptyListIsFoundAndEmpty) {
    // Registering no rows still registers the pair: the fetch succeeds with an empty list instead
    // of failing with NotFound.
    const auto source = gi::InMemoryRowSource{}.with_rows("p", "v", {});
    const auto rows = source.fetch_rows("p", "v");
    ASSERT_TRUE(rows.has_value());
    EXPECT_TRUE(rows->empty());
}

TEST(InMemoryRowSource, RegisteringTwiceKeepsOnlyTheSecondList) {
    const auto source = gi::InMemoryRowSource{}
                            .with_rows("p", "v", sample_rows())
                            .with_rows("p", "v", {make_row("only", {{"Title", "T"}})});
    EXPECT_EQ(source.rows_by_locator.size(), 1U);
    EXPECT_EQ(fetched_text(source, "p", "v"), "id [only] [Title]=[T]\n");
}

TEST(InMemoryRowSource, PairsAreIndependent) {
    const auto source = gi::InMemoryRowSource{}
                            .with_rows("p", "v", sample_rows())
                            .with_rows("v", "p", {make_row("swapped", {})})
                            .with_rows("q", "w", {});
    EXPECT_EQ(source.rows_by_locator.size(), 3U);
    EXPECT_EQ(fetched_text(source, "p", "v"), describe(sample_rows()));
    EXPECT_EQ(fetched_text(source, "v", "p"), "id [swapped]\n");
    EXPECT_EQ(fetched_text(source, "q", "w"), "");
}

TEST(InMemoryRowSource, FetchesAreIndependentCopies) {
    const auto source = gi::InMemoryRowSource{}.with_rows("p", "v", sample_rows());
    // The edits below change an id, a column, a whole column map and the list's length in this
    // fetch; neither the second fetch nor the source may show them.
    auto first = source.fetch_rows("p", "v");
    auto second = source.fetch_rows("p", "v");
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(describe(*first), describe(*second));

    (*first)[0].id = "changed";
    (*first)[0].columns["Title"] = "changed";
    (*first)[2].columns.clear();
    // Comes after the edit of row 2, which is the row it removes.
    first->pop_back();

    EXPECT_EQ(describe(*second), describe(sample_rows()));
    EXPECT_EQ(fetched_text(source, "p", "v"), describe(sample_rows()));
}

TEST(InMemoryRowSource, KeyTextsAreOwnedCopies) {
    std::string first(40, 'f');
    std::string second(40, 's');
    auto source = gi::InMemoryRowSource{}.with_rows(first, second, sample_rows());
    // Taken before the originals are overwritten, since the lookup at the end needs the old texts.
    const std::string original_first = first;
    const std::string original_second = second;
    // If the source had kept views of these strings, its key would now read as "x" bytes and the
    // lookup would miss.
    first.assign(40, 'x');
    second.clear();
    second.shrink_to_fit();
    EXPECT_EQ(fetched_text(source, original_first, original_second), describe(sample_rows()));
}

TEST(InMemoryRowSource, WithRowsOnAnLvalueLeavesItUnchanged) {
    const auto base = gi::InMemoryRowSource{}.with_rows("p", "v", sample_rows());
    // base is a named constant, so with_rows has to work on a copy; the result holds the old pair
    // as well as the new one.
    const auto extended = base.with_rows("q", "w", {make_row("q", {})});
    EXPECT_EQ(fetched_text(base, "q", "w"), "NotFound");
    EXPECT_EQ(fetched_text(extended, "q", "w"), "id [q]\n");
    EXPECT_EQ(fetched_text(extended, "p", "v"), describe(sample_rows()));
}

TEST(InMemoryRowSource, ServesThroughTheInterfaceWithDefaultSlots) {
    const auto source = gi::InMemoryRowSource{}.with_rows("p", "v", sample_rows());
    const gi::RowSource& base = source;
    EXPECT_EQ(fetched_text(base, "p", "v"), describe(sample_rows()));
    // Both lookups succeed with an empty result, even for a pair that has rows registered.
    const auto text = base.lookup_text("p", "v");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "");
    const auto list = base.lookup_list("p", "v");
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->empty());
}

TEST(LocatorKeyHash, DependsOnPositionAndAgreesWithViews) {
    const gi::LocatorKeyHash hash;
    const gi::LocatorKey pv{"p", "v"};
    // A key and a pair of views with equal texts must hash alike, or a lookup by views would
    // search the wrong bucket.
    EXPECT_EQ(hash(pv), hash(std::pair<std::string_view, std::string_view>("p", "v")));
    EXPECT_NE(hash(pv), hash(gi::LocatorKey{"v", "p"}));
    // Both pairs join to "abc", so the hash has to depend on where the first text ends.
    EXPECT_NE(hash(gi::LocatorKey{"ab", "c"}), hash(gi::LocatorKey{"a", "bc"}));
    // Combining the two halves with a plain XOR would give 0 for both of these keys.
    EXPECT_NE(hash(gi::LocatorKey{"x", "x"}), hash(gi::LocatorKey{"y", "y"}));
}

}  // namespace
