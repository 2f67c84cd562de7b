// The row-source interface as its callers use it: a source that serves only
// fetch_rows, the slots it leaves to the defaults, destruction through the base.
#include "sync/row_source.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ingest_test_support.hpp"
#include "sync/run_ingest.hpp"

namespace {

namespace gi = service::sync::github_ingest;

// Serves only the one slot without a default, records what it was asked for,
// and counts its destruction.
class FetchOnlySource final : public gi::RowSource {
public:
    explicit FetchOnlySource(int* destroyed) : destroyed_(destroyed) {}
    FetchOnlySource(const FetchOnlySource&) = delete;
    FetchOnlySource& operator=(const FetchOnlySource&) = delete;
    ~FetchOnlySource() override { ++*destroyed_; }

    gi::Expected<std::vector<gi::SourceRow>, gi::FetchError> fetch_rows(
        std::string_view first, std::string_view second) const override {
        fetches.emplace_back(first, second);
        return std::vector<gi::SourceRow>{ingest_test::make_row("1", {{"Title", "T"}})};
    }

    mutable std::vector<std::pair<std::string, std::string>> fetches;
    // Owned data, released through the base's virtual destructor (checked by the sanitizers).
    std::vector<std::string> owned{std::string(64, 'x'), std::string(64, 'y')};

private:
    int* destroyed_;
};

struct ArgumentCase {
    const char* name;
    std::string first;
    std::string second;
    std::vector<std::string> items;
};

class RowSourceDefaults : public ::testing::TestWithParam<ArgumentCase> {};

// A source that serves fetch_rows alone is all that an ingest run needs of it,
// held as a RowSource: the run's fetch reaches it with the locator's texts as
// they are, whatever their bytes.
TEST_P(RowSourceDefaults, ASourceServingOnlyFetchIsEnoughForAnIngestRun) {
    const ArgumentCase& c = GetParam();
    int destroyed = 0;
    const FetchOnlySource source(&destroyed);
    const gi::RowSource& held = source;
    const auto outcome = gi::run_ingest(held, gi::SourceLocator{c.first, c.second}, {});
    ASSERT_TRUE(outcome.has_value()) << gi::debug_text(outcome.error());
    EXPECT_EQ(outcome->new_keys, std::vector<std::string>{"T"});
    EXPECT_EQ(source.fetches,
              (std::vector<std::pair<std::string, std::string>>{{c.first, c.second}}));
}

// A caller may ask any slot of any source: one that the source does not serve
// answers with no data and no failure, and never fetches on the caller's
// behalf.
TEST_P(RowSourceDefaults, AnUnservedSlotAnswersWithNothingAndFetchesNothing) {
    const ArgumentCase& c = GetParam();
    int destroyed = 0;
    const FetchOnlySource source(&destroyed);
    const gi::RowSource& held = source;

    const auto optional = held.lookup_optional(c.first, c.second);
    const auto list = held.lookup_list(c.first, c.second);
    const auto text = held.lookup_text(c.first, c.second);
    ASSERT_TRUE(optional.has_value() && list.has_value() && text.has_value());
    EXPECT_FALSE(optional->has_value());
    EXPECT_TRUE(list->empty());
    EXPECT_TRUE(text->empty());
    EXPECT_TRUE(held.first_action(c.first, c.second, c.first, c.items).has_value());
    EXPECT_TRUE(held.second_action(c.first, c.second, c.second, c.items).has_value());
    EXPECT_TRUE(source.fetches.empty());
}

// A caller that owns a source through the base releases all of it.
TEST(RowSource, DestroyedThroughTheBaseReleasesTheWholeSource) {
    int destroyed = 0;
    std::unique_ptr<gi::RowSource> source = std::make_unique<FetchOnlySource>(&destroyed);
    source.reset();
    EXPECT_EQ(destroyed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowSourceDefaults,
    ::testing::Values(ArgumentCase{"empty", "", "", {}},
                      ArgumentCase{"texts", "owner", "project", {"a", "b"}},
                      ArgumentCase{"odd_bytes", std::string("\0\xff", 2), "\xe2\x80", {"", "\n"}}),
    ingest_test::CaseName());

}  // namespace
