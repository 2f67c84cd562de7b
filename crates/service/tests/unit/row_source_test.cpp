// The row-source interface: default slot bodies and destruction through the base.
#include "sync/row_source.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ingest_test_support.hpp"

namespace {

namespace gi = service::sync::github_ingest;

// Supplies only the one slot without a default and counts its calls, so that every default
// below is seen to succeed on its own without fetching; counts its destruction too.
class FetchOnlySource final : public gi::RowSource {
public:
    explicit FetchOnlySource(int* destroyed) : destroyed_(destroyed) {}
    FetchOnlySource(const FetchOnlySource&) = delete;
    FetchOnlySource& operator=(const FetchOnlySource&) = delete;
    ~FetchOnlySource() override { ++*destroyed_; }

    gi::Expected<std::vector<gi::SourceRow>, gi::FetchError> fetch_rows(
        std::string_view, std::string_view) const override {
        ++fetches;
        return std::vector<gi::SourceRow>{};
    }

    mutable int fetches = 0;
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

TEST_P(RowSourceDefaults, SucceedWithEmptyValuesWhateverTheArguments) {
    const ArgumentCase& c = GetParam();
    int destroyed = 0;
    auto owned_source = std::make_unique<FetchOnlySource>(&destroyed);
    const FetchOnlySource& fake = *owned_source;
    std::unique_ptr<gi::RowSource> source = std::move(owned_source);

    const auto optional = source->lookup_optional(c.first, c.second);
    ASSERT_TRUE(optional.has_value());
    EXPECT_EQ(*optional, std::nullopt);

    const auto list = source->lookup_list(c.first, c.second);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, std::vector<std::string>{});

    const auto text = source->lookup_text(c.first, c.second);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "");

    EXPECT_TRUE(source->first_action(c.first, c.second, c.first, c.items).has_value());
    EXPECT_TRUE(source->second_action(c.first, c.second, c.second, c.items).has_value());

    // The defaults touch nothing, the fetch slot least of all; a call through the base
    // reaches the override.
    EXPECT_EQ(fake.fetches, 0);
    EXPECT_TRUE(source->fetch_rows(c.first, c.second).has_value());
    EXPECT_EQ(fake.fetches, 1);

    // Destruction through the base runs the source's own destructor.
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
