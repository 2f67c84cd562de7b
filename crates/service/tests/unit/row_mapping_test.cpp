// Row mapping: key derivation, field rules, list splitting and row order.
#include "sync/row_mapping.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ingest_test_support.hpp"

namespace {

namespace gi = service::sync::github_ingest;
using ingest_test::describe;
using ingest_test::make_row;

// The three escaped bytes are an em dash in UTF-8. They are spelled out so that the expected bytes
// do not depend on the encoding of the source.
const std::string WARNING =
    "missing Title and github_profile_url \xe2\x80\x94 cannot derive recipient key";

// Maps the rows both ways, copying from them and (on a copy of them) moving out of them,
// and expects the same recipients and warnings; gives the copying mapping's result. Every
// mapping test below goes through it, so each rule is checked on both paths.
std::pair<std::vector<gi::Recipient>, std::vector<gi::IngestWarning>> map_both(
    const std::vector<gi::SourceRow>& rows) {
    auto copied = gi::map_rows(rows);
    // The moving mapping may empty the rows it is given, so it gets a copy of its own and the
    // caller's rows stay whole.
    std::vector<gi::SourceRow> given_up = rows;
    const auto moved = gi::map_rows_moving(given_up);
    // Both results are compared as text, so a mismatch prints the differing fields, and warnings
    // are compared in order as well.
    EXPECT_EQ(describe(moved.first), describe(copied.first)) << "moving mapping, recipients";
    EXPECT_EQ(describe(moved.second), describe(copied.second)) << "moving mapping, warnings";
    return copied;
}

TEST(MapRows, GoodAndBadRowsGiveOneRecipientAndOneWarning) {
    const std::vector<gi::SourceRow> rows{
        make_row("good", {{"github_profile_url", "https://github.com/octocat"},
                          {"discord_username", "octo"}}),
        make_row("bad", {}),
    };
    const auto [recipients, warnings] = map_both(rows);

    // Fields left unset here are expected to keep their defaults. The colour is the exception: a
    // row without a Purpose_color column still gets white, not an absent value.
    gi::Recipient expected;
    expected.row_id = "good";
    expected.discord_username = "octo";
    expected.key = "octocat";
    expected.purpose_color = "#ffffff";
    ASSERT_EQ(recipients.size(), 1U);
    EXPECT_EQ(describe(recipients[0]), describe(expected));

    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].row_id, "bad");
    EXPECT_EQ(warnings[0].message, WARNING);
    // The size is in bytes: 65 ASCII characters and the three bytes of the dash make 68.
    EXPECT_EQ(warnings[0].message.size(), 68U);
    EXPECT_EQ(gi::MISSING_KEY_MESSAGE, WARNING);
}

// The marker is the host and the one slash after it, in any case: a port, another
// separator or a longer host name leave the row to its title.
TEST(MapRows, HostMarkerIsTheGithubHostAndOneSlash) {
    struct Case {
        const char* url;
        const char* key;
    };
    // Each row also has a title, so a URL that does not match shows up as the key "Title", with
    // its capital kept, instead of as a warning. With port 443 the host is followed by a colon, so
    // the marker is missing. The www address matches because the marker may start in the middle of
    // the text.
    const std::vector<Case> cases = {
        {"https://github.com/mona", "mona"},      {"https://GitHub.COM/mona", "mona"},
        {"https://github.com:443/mona", "Title"}, {"https://github.com\\mona", "Title"},
        {"https://github.comx/mona", "Title"},    {"https://github.co/mona", "Title"},
        {"https://www.github.com/mona", "mona"},
    };
    for (const Case& c : cases) {
        const std::vector<gi::SourceRow> rows{
            make_row("r", {{"github_profile_url", c.url}, {"Title", "Title"}})};
        const auto [recipients, warnings] = map_both(rows);
        ASSERT_EQ(recipients.size(), 1U) << c.url;
        EXPECT_EQ(recipients[0].key, c.key) << c.url;
    }
}

// One row's columns and the key they must give. The columns are a vector of pairs so that the
// cases can be written as plain tables.
struct KeyCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> columns;
    std::optional<std::string> key;  // absent: the row gives the missing-key warning
};

class KeyDerivation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDerivation, GivesTheKeyOrTheWarning) {
    const KeyCase& c = GetParam();
    // The row is filled by hand because make_row takes an initializer list, which cannot be made
    // from a vector at run time.
    gi::SourceRow row;
    row.id = "row-1";
    for (const auto& [name, value] : c.columns)
        row.columns.emplace(name, value);
    const std::vector<gi::SourceRow> rows{row};
    const auto [recipients, warnings] = map_both(rows);

    if (c.key) {
        ASSERT_EQ(recipients.size(), 1U);
        EXPECT_EQ(recipients[0].key, *c.key);
        EXPECT_EQ(recipients[0].row_id, "row-1");
        // A usable key must come without a warning; comparing the text with "" prints the stray
        // warning if there is one.
        EXPECT_EQ(describe(warnings), "");
    } else {
        EXPECT_EQ(recipients.size(), 0U);
        // Comparing the whole text also proves that the row gives exactly one warning and that it
        // carries the row's id.
        EXPECT_EQ(describe(warnings), "[row-1] " + WARNING + "\n");
    }
}

const char* const URL = "github_profile_url";

INSTANTIATE_TEST_SUITE_P(
    ProfileUrl, KeyDerivation,
    ::testing::Values(
        KeyCase{"bare", {{URL, "https://github.com/octocat"}}, "octocat"},
        KeyCase{"capitals_lowered", {{URL, "https://github.com/OctoCat"}}, "octocat"},
        KeyCase{"all_capitals", {{URL, "HTTPS://GITHUB.COM/OCTOCAT"}}, "octocat"},
        KeyCase{"surrounding_spaces", {{URL, "  https://github.com/octocat \t"}}, "octocat"},
        KeyCase{
            "unicode_spaces", {{URL, "\xc2\xa0https://github.com/octocat\xe3\x80\x80"}}, "octocat"},
        KeyCase{"trailing_slash", {{URL, "https://github.com/octocat/"}}, "octocat"},
        KeyCase{"trailing_slashes", {{URL, "https://github.com/octocat///"}}, "octocat"},
        KeyCase{"slash_then_space", {{URL, "https://github.com/octocat/ "}}, "octocat"},
        KeyCase{"repository", {{URL, "https://github.com/octocat/Hello-World"}}, "hello-world"},
        KeyCase{"query_in_segment",
                {{URL, "https://github.com/octocat?tab=repos"}},
                "octocat?tab=repos"},
        KeyCase{"marker_only_in_query",
                {{URL, "https://example.com/u?from=github.com/x/mona"}},
                "mona"},
        KeyCase{"no_scheme", {{URL, "github.com/octocat"}}, "octocat"},
        KeyCase{"marker_alone", {{URL, "github.com/"}}, "github.com"},
        KeyCase{"non_ascii_letters_kept",
                {{URL,
                  "https://github.com/\xc3\x84"
                  "Bc"}},
                "\xc3\x84"
                "bc"},
        KeyCase{"invalid_utf8_kept",
                {{URL,
                  "https://github.com/\xff\xfe"
                  "AB\xc2"}},
                "\xff\xfe"
                "ab\xc2"},
        KeyCase{"inner_space_not_trimmed_again", {{URL, "https://github.com/ mona"}}, " mona"},
        KeyCase{
            "title_ignored", {{URL, "https://github.com/octocat"}, {"Title", "Mona"}}, "octocat"},
        KeyCase{"blank_title_ignored",
                {{URL, "https://github.com/octocat"}, {"Title", " "}},
                "octocat"}),
    ingest_test::CaseName());

// Without the marker the trimmed title is the key, its case kept, and a title that is blank or
// empty gives the warning. Blank includes the no-break, em and ideographic spaces. In the invalid
// UTF-8 case a lone \xc2 before a space is not a no-break space, so nothing is trimmed. Column
// names must match exactly, so "title" and "GitHub_profile_url" count as absent.
INSTANTIATE_TEST_SUITE_P(
    TitleFallback, KeyDerivation,
    ::testing::Values(
        KeyCase{"no_columns", {}, std::nullopt},
        KeyCase{"title_only", {{"Title", "Mona Lisa"}}, "Mona Lisa"},
        KeyCase{"title_trimmed_case_kept", {{"Title", "  Mona Lisa \n"}}, "Mona Lisa"},
        KeyCase{"title_unicode_spaces", {{"Title", "\xe2\x80\x83Mona\xc2\xa0"}}, "Mona"},
        KeyCase{"blank_title", {{"Title", " \t "}}, std::nullopt},
        KeyCase{
            "unicode_blank_title", {{"Title", "\xe3\x80\x80\xc2\xa0\xe2\x80\x83"}}, std::nullopt},
        KeyCase{"empty_title", {{"Title", ""}}, std::nullopt},
        KeyCase{"lowercase_title_column", {{"title", "Mona"}}, std::nullopt},
        KeyCase{"invalid_utf8_title", {{"Title", "\xc2 Mona\xe2\x80"}}, "\xc2 Mona\xe2\x80"},
        KeyCase{
            "other_host_with_title", {{URL, "https://gitlab.com/octocat"}, {"Title", " T "}}, "T"},
        KeyCase{"other_host_without_title", {{URL, "https://gitlab.com/octocat"}}, std::nullopt},
        KeyCase{"marker_without_slash", {{URL, "https://github.com"}, {"Title", "T"}}, "T"},
        KeyCase{"blank_url_with_title", {{URL, " \xc2\xa0 "}, {"Title", "T"}}, "T"},
        KeyCase{"empty_url_without_title", {{URL, ""}}, std::nullopt},
        KeyCase{"capital_url_column_name",
                {{"GitHub_profile_url", "https://github.com/x"}},
                std::nullopt}),
    ingest_test::CaseName());

TEST(MapRows, RowWithOnlyAProfileUrlHasDefaultsEverywhereElse) {
    // The column "Other" feeds no field and must leave no trace in the recipient or the warnings.
    const std::vector<gi::SourceRow> rows{
        make_row("r", {{"github_profile_url", "https://github.com/mona"}, {"Other", "x"}})};
    const auto [recipients, warnings] = map_both(rows);
    gi::Recipient expected;
    expected.row_id = "r";
    expected.key = "mona";
    expected.purpose_color = "#ffffff";
    EXPECT_EQ(describe(recipients), describe(expected) + "--\n");
    EXPECT_TRUE(warnings.empty());
}

TEST(MapRows, FullRowFillsEveryFieldByItsRule) {
    // Three kinds of rule meet in this row. The Discord and avatar fields keep their value as it
    // is, even when empty or blank. The Shopify URL, purpose and vision fields keep their spaces
    // too, but turn absent when nothing except white space is there. The product columns are split
    // into lists.
    const std::vector<gi::SourceRow> rows{
        make_row("full", {{"github_profile_url", "https://github.com/Mona"},
                          {"Title", "ignored"},
                          {"discord_username", " mona "},
                          {"discord_user_id", ""},
                          {"avatar_hash", "  "},
                          {"avatar_gh_sha", "abc123"},
                          {"Shopify Profile URL", " https://shop.example/mona "},
                          {"Purpose",
                           "\xc2\xa0"
                           "Design\xc2\xa0"},
                          {"Purpose_color", "PURPLE"},
                          {"Vision Rx - OD", "-1.25"},
                          {"Vision Rx - OS", "\t"},
                          {"product_names", " Lens A , ,Lens B,Lens A, "},
                          {"product_shopify_urls", "https://shop.example/a"}})};
    const auto [recipients, warnings] = map_both(rows);

    gi::Recipient expected;
    expected.row_id = "full";
    expected.discord_username = " mona ";
    expected.discord_user_id = "";
    expected.avatar_hash = "  ";
    expected.avatar_gh_sha = "abc123";
    expected.key = "mona";
    expected.shopify_profile_url = " https://shop.example/mona ";
    // The literal is split because the D of Design is a hex digit and would otherwise be taken
    // into the escape before it. The no-break spaces on both sides stay, as a purpose is not
    // trimmed.
    expected.purpose =
        "\xc2\xa0"
        "Design\xc2\xa0";
    expected.purpose_color = "#9060e0";
    expected.vision_rx_od = "-1.25";
    // The column holds only a tab, which counts as blank, so the field is absent and not an empty
    // text.
    expected.vision_rx_os = std::nullopt;
    // The commas cut the value into five pieces. The second and the last are blank and dropped,
    // the others are trimmed, and the repeated Lens A stays because the list is not made unique.
    expected.product_names = {"Lens A", "Lens B", "Lens A"};
    expected.product_shopify_urls = {"https://shop.example/a"};
    EXPECT_EQ(describe(recipients), describe(expected) + "--\n");
    EXPECT_TRUE(warnings.empty());
}

// Each case maps a row holding a usable profile URL plus one column, and looks at the text
// of the one field that column feeds.
struct FieldCase {
    // The value is a std::string so that it can hold NUL bytes. The expected line must begin with
    // the field's name and one space, since the test uses that part to find the line it replaces.
    const char* name;
    std::string column;
    std::string value;
    std::string expected_field;  // as ingest_test::describe writes the field's line
};

class FieldRule : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldRule, CleansTheColumnValue) {
    const FieldCase& c = GetParam();
    const std::vector<gi::SourceRow> rows{
        make_row("r", {{"github_profile_url", "https://github.com/mona"}, {c.column, c.value}})};
    const auto [recipients, warnings] = map_both(rows);
    ASSERT_EQ(recipients.size(), 1U);

    gi::Recipient baseline;
    // These three fields are what the profile URL alone produces; everything else in the baseline
    // is a default.
    baseline.row_id = "r";
    baseline.key = "mona";
    baseline.purpose_color = "#ffffff";
    // The expected text is the baseline with the one field's line replaced.
    std::string expected = describe(baseline);
    // The prefix keeps its space: "purpose [ \x80 ]" gives "purpose ", which cannot match the
    // purpose_color line.
    const std::string field_name = c.expected_field.substr(0, c.expected_field.find(' ') + 1);
    // The newline in front ties the match to the start of a line, and adding 1 steps over it. The
    // row_id line comes first and has no newline before it, so a case cannot target that field.
    const auto start = expected.find("\n" + field_name) + 1;
    // The line's own newline stays outside the replaced range. No baseline value contains a
    // newline, so the first one found ends the field's line.
    const auto end = expected.find('\n', start);
    expected.replace(start, end - start, c.expected_field);
    // The whole record is compared, so a column that also changed some other field would fail
    // here.
    EXPECT_EQ(describe(recipients[0]), expected);
}

// The same blank input gives different results by field: an empty discord_username reads [], an
// empty Purpose reads none, an empty Purpose_color gives white and blank product_shopify_urls give
// {}. A stray \x80 between spaces is content, so that purpose is kept whole. The last case feeds a
// lower-case "purpose" column, which is ignored, so the field stays none.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldRule,
    ::testing::Values(
        FieldCase{"discord_empty", "discord_username", "", "discord_username []"},
        FieldCase{"discord_blank", "discord_username", " \xc2\xa0", "discord_username [ \xc2\xa0]"},
        FieldCase{"discord_kept", "discord_username", " octo ", "discord_username [ octo ]"},
        FieldCase{"discord_invalid_utf8", "discord_username", std::string("\xff\0\xc2", 3),
                  "discord_username [" + std::string("\xff\0\xc2", 3) + "]"},
        FieldCase{"user_id_empty", "discord_user_id", "", "discord_user_id []"},
        FieldCase{"avatar_hash_blank", "avatar_hash", "\t", "avatar_hash [\t]"},
        FieldCase{"avatar_gh_sha_empty", "avatar_gh_sha", "", "avatar_gh_sha []"},
        FieldCase{"shopify_blank", "Shopify Profile URL", "  ", "shopify_profile_url none"},
        FieldCase{"shopify_kept_untrimmed", "Shopify Profile URL", " u ",
                  "shopify_profile_url [ u ]"},
        FieldCase{"purpose_spaces_only", "Purpose", "   ", "purpose none"},
        FieldCase{"purpose_unicode_blank", "Purpose", "\xe3\x80\x80\xe2\x80\x83", "purpose none"},
        FieldCase{"purpose_empty", "Purpose", "", "purpose none"},
        FieldCase{"purpose_kept_with_spaces", "Purpose", "  Read ", "purpose [  Read ]"},
        FieldCase{"purpose_truncated_utf8", "Purpose", "\xe2\x80", "purpose [\xe2\x80]"},
        FieldCase{"purpose_stray_byte_in_spaces", "Purpose", " \x80 ", "purpose [ \x80 ]"},
        FieldCase{"vision_od_blank", "Vision Rx - OD", "\n", "vision_rx_od none"},
        FieldCase{"vision_od_kept", "Vision Rx - OD", "+0.5 ", "vision_rx_od [+0.5 ]"},
        FieldCase{"vision_os_kept", "Vision Rx - OS", "-2", "vision_rx_os [-2]"},
        FieldCase{"vision_os_blank", "Vision Rx - OS", "", "vision_rx_os none"},
        FieldCase{"color_blue", "Purpose_color", "BLUE", "purpose_color [#4a7cff]"},
        FieldCase{"color_gray", "Purpose_color", "GRAY", "purpose_color [#8a92a8]"},
        FieldCase{"color_lowercase", "Purpose_color", "blue", "purpose_color [#ffffff]"},
        FieldCase{"color_leading_space", "Purpose_color", " BLUE", "purpose_color [#ffffff]"},
        FieldCase{"color_empty", "Purpose_color", "", "purpose_color [#ffffff]"},
        FieldCase{"names_split", "product_names", " a ,, b,a,", "product_names {[a][b][a]}"},
        FieldCase{"names_commas_only", "product_names", ",,,", "product_names {}"},
        FieldCase{"names_invalid_utf8", "product_names",
                  "a\xff, \xc2\xa0"
                  "b\xc2\xa0 ,\xc2",
                  "product_names {[a\xff][b][\xc2]}"},
        FieldCase{"urls_split", "product_shopify_urls", "u1, u2",
                  "product_shopify_urls {[u1][u2]}"},
        FieldCase{"urls_blank", "product_shopify_urls", " ", "product_shopify_urls {}"},
        FieldCase{"column_name_case_matters", "purpose", "x", "purpose none"}),
    ingest_test::CaseName());

// The value is optional because an absent list is a separate input from an empty one, although
// both must give no items.
struct SplitCase {
    const char* name;
    std::optional<std::string> value;
    std::vector<std::string> expected;
};

class SplitList : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitList, GivesTrimmedNonEmptyItemsInOrder) {
    const SplitCase& c = GetParam();
    // The splitter is called directly here, so a failure points at it and not at the mapping
    // around it.
    EXPECT_EQ(gi::split_list(c.value), c.expected);
}

// Items are trimmed of ASCII and Unicode spaces and dropped when nothing is left, while inner
// spaces, order and repeats stay: " a , ,b,a, " gives a, b, a. A NUL byte is content and not white
// space, so "\0," gives one item of a single NUL. Those strings are built with explicit lengths,
// as a plain literal would end at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitList,
    ::testing::Values(
        SplitCase{"absent", std::nullopt, {}}, SplitCase{"empty", "", {}},
        SplitCase{"whitespace", " \t\xc2\xa0", {}}, SplitCase{"commas_only", ",,,", {}},
        SplitCase{"blank_items", " , \xe3\x80\x80 ,", {}}, SplitCase{"one_item", "x", {"x"}},
        SplitCase{"inner_space_kept", " two words ", {"two words"}},
        SplitCase{"mixed", " a , ,b,a, ", {"a", "b", "a"}}, SplitCase{"leading_comma", ",a", {"a"}},
        SplitCase{"unicode_trim", "\xc2\xa0x\xe2\x80\x83,\xe3\x80\x80y", {"x", "y"}},
        SplitCase{"nul_is_content", std::string("\0,", 2), {std::string("\0", 1)}},
        SplitCase{"invalid_utf8", "\xff,\xe2\x80", {"\xff", "\xe2\x80"}}),
    ingest_test::CaseName());

TEST(MapRows, KeepsRowOrderAndTreatsRowsIndependently) {
    // Two rows give the key c and two carry the id 4. None of them may be merged or dropped, since
    // the mapping looks at each row by itself and does not remove duplicates. The rows with ids 2
    // and 6 have no usable key and give the two warnings, in row order.
    const std::vector<gi::SourceRow> rows{
        make_row("1", {{"Title", "A"}}),
        make_row("2", {{"Title", " "}}),
        make_row("3", {{"github_profile_url", "https://github.com/c"}}),
        make_row("4", {{"github_profile_url", "https://github.com/c/"}}),
        make_row("4", {{"Title", "D"}}),
        make_row("6", {}),
    };
    const auto [recipients, warnings] = map_both(rows);

    std::vector<std::string> keys_and_ids;
    for (const gi::Recipient& r : recipients)
        keys_and_ids.push_back(r.key + "@" + r.row_id);
    // Joining key and id in one text checks both, and their order, in a single comparison.
    EXPECT_EQ(keys_and_ids, (std::vector<std::string>{"A@1", "c@3", "c@4", "D@4"}));
    EXPECT_EQ(describe(warnings), "[2] " + WARNING + "\n[6] " + WARNING + "\n");
}

TEST(MapRows, EmptyInputGivesEmptyLists) {
    const auto [recipients, warnings] = map_both({});
    EXPECT_TRUE(recipients.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST(MapRows, ResultsOutliveTheRows) {
    std::vector<gi::Recipient> recipients;
    {
        // The inner block destroys the rows before the checks run. Texts of 40 characters are
        // longer than the usual small-string buffer, so they live on the heap, and a result that
        // still referred to the rows would read freed memory, which a memory checker can report.
        std::vector<gi::SourceRow> rows{
            make_row(std::string(40, 'i'),
                     {{"github_profile_url", "https://github.com/" + std::string(40, 'k')},
                      {"discord_username", std::string(40, 'd')},
                      {"product_names", std::string(40, 'p')}})};
        recipients = gi::map_rows(rows).first;
    }
    ASSERT_EQ(recipients.size(), 1U);
    EXPECT_EQ(recipients[0].row_id, std::string(40, 'i'));
    EXPECT_EQ(recipients[0].key, std::string(40, 'k'));
    EXPECT_EQ(recipients[0].discord_username, std::string(40, 'd'));
    EXPECT_EQ(recipients[0].product_names, std::vector<std::string>{std::string(40, 'p')});
}

TEST(KeyFromTitle, ReturnsTrimmedTitleWithoutWarning) {
    // A warning already in the list shows whether the call adds to the list or replaces it.
    std::vector<gi::IngestWarning> warnings{{"earlier", "kept"}};
    EXPECT_EQ(gi::key_from_title(make_row("r", {{"Title", " Mona "}}), warnings), "Mona");
    EXPECT_EQ(describe(warnings), "[earlier] kept\n");
}

// An empty return stands for no key, with the reason left in the warnings. Row r1 has a title of
// one no-break space and r2 has none at all; each call adds one warning after those already
// present.
TEST(KeyFromTitle, AppendsTheWarningAndReturnsEmptyWithoutUsableTitle) {
    std::vector<gi::IngestWarning> warnings{{"earlier", "kept"}};
    EXPECT_EQ(gi::key_from_title(make_row("r1", {{"Title", "\xc2\xa0"}}), warnings), "");
    EXPECT_EQ(gi::key_from_title(make_row("r2", {{"github_profile_url", "x"}}), warnings), "");
    EXPECT_EQ(describe(warnings), "[earlier] kept\n[r1] " + WARNING + "\n[r2] " + WARNING + "\n");
}

}  // namespace
