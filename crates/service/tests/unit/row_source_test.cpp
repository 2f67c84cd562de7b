// The row-source interface: default slot bodies and destruction through the base.
#include "sync/row_source.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ingest_test_support.hpp"

namespace {

namespace gi = service::sync::github_ingest;

// Supplies only the one slot without a default, and fails it, so that every default below is
// seen to succeed on its own.
class FetchOnlySource final : public gi::RowSource {
public:
    gi::Expected<std::vector<gi::SourceRow>, gi::FetchError> fetch_rows(
        std::string_view, std::string_view) const override {
        return gi::unexpected(gi::FetchError::unauthorized());
    }
    // Owned data, released through the base's virtual destructor (checked by the sanitizers).
    std::vector<std::string> owned{std::string(64, 'x'), std::string(64, 'y')};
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
    const std::unique_ptr<gi::RowSource> source = std::make_unique<FetchOnlySource>();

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

    const auto rows = source->fetch_rows(c.first, c.second);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error(), gi::FetchError::unauthorized());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowSourceDefaults,
    ::testing::Values(ArgumentCase{"empty", "", "", {}},
                      ArgumentCase{"texts", "owner", "project", {"a", "b"}},
                      ArgumentCase{"odd_bytes", std::string("\0\xff", 2), "\xe2\x80", {"", "\n"}}),
    ingest_test::CaseName());

}  // namespace
