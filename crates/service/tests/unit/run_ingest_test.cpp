// The ingest run: fetch once, map, compare, and pass fetch errors on unchanged.
#include "sync/run_ingest.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ingest_test_support.hpp"

namespace {

namespace gi = service::sync::github_ingest;
using ingest_test::describe;
using ingest_test::make_recipient;
using ingest_test::make_row;
using ingest_test::ScriptedRowSource;
using Keys = std::vector<std::string>;

// Drives run_ingest with scripted rows and checks the recipients, warnings and key lists it
// returns, or the fetch error it passes on. Most tests register rows under the texts "p" and "v"
// and ask for the same pair. Those that must see the calls use ScriptedRowSource, whose fetches
// member records the locator texts. The list of existing recipients passed as the third argument
// decides which keys count as new, changed or removed.
const std::string WARNING =
    "missing Title and github_profile_url \xe2\x80\x94 cannot derive recipient key";

TEST(RunIngest, GoodAndBadRows) {
    const auto source = gi::InMemoryRowSource{}.with_rows(
        "p", "v",
        {make_row("good", {{"github_profile_url", "https://github.com/octocat"},
                           {"discord_username", "octo"}}),
         make_row("bad", {})});
    const auto outcome = run_ingest(source, gi::SourceLocator{"p", "v"}, {});
    ASSERT_TRUE(outcome.has_value()) << gi::debug_text(outcome.error());

    // The key comes from the last part of the profile URL, while the row id "good" is kept
    // separately.
    gi::Recipient expected = make_recipient("octocat", "good", "octo");
    // The row names no colour, yet the mapped recipient is expected to carry this one.
    expected.purpose_color = "#ffffff";
    // Each recipient in the list's text ends with "--", so this equality also proves that the bad
    // row produced no second recipient.
    EXPECT_EQ(describe(outcome->recipients), describe(expected) + "--\n");
    EXPECT_EQ(describe(outcome->warnings), "[bad] " + WARNING + "\n");
    EXPECT_EQ(outcome->new_keys, Keys{"octocat"});
    EXPECT_EQ(outcome->changed_keys, Keys{});
    EXPECT_EQ(outcome->removed_keys, Keys{});
}

TEST(RunIngest, NewChangedAndRemoved) {
    const auto source = gi::InMemoryRowSource{}.with_rows(
        "p", "v",
        {make_row("new-id",
                  {{"github_profile_url", "https://github.com/new"}, {"discord_username", "new"}}),
         make_row("changed-id",
                  {{"github_profile_url", "https://github.com/old"}, {"discord_username", "v2"}})});
    // "old" differs from its row in row id (old-id, changed-id) and in username (v1, v2). Matching
    // goes by key, so it must be listed as changed, not as one removal and one addition.
    const std::vector<gi::Recipient> existing{make_recipient("old", "old-id", "v1"),
                                              make_recipient("removed", "removed-id")};
    const auto outcome = run_ingest(source, gi::SourceLocator{"p", "v"}, existing);
    ASSERT_TRUE(outcome.has_value()) << gi::debug_text(outcome.error());
    EXPECT_EQ(outcome->new_keys, Keys{"new"});
    EXPECT_EQ(outcome->changed_keys, Keys{"old"});
    EXPECT_EQ(outcome->removed_keys, Keys{"removed"});
    // The removed recipient shows up only in removed_keys; recipients holds just what the fetched
    // rows gave.
    EXPECT_EQ(outcome->recipients.size(), 2U);
    EXPECT_TRUE(outcome->warnings.empty());
}

TEST(RunIngest, NoRowsRemovesEveryExistingKey) {
    // A registered locator without rows is a successful fetch, unlike an unregistered one, which
    // gives not_found.
    const auto source = gi::InMemoryRowSource{}.with_rows("p", "v", {});
    // "b" comes first and twice, so the expected {"a", "b"} shows that removed keys are sorted and
    // listed once.
    const std::vector<gi::Recipient> existing{make_recipient("b", "1"), make_recipient("a", "2"),
                                              make_recipient("b", "3")};
    const auto outcome = run_ingest(source, gi::SourceLocator{"p", "v"}, existing);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->recipients.empty());
    EXPECT_TRUE(outcome->warnings.empty());
    EXPECT_EQ(outcome->new_keys, Keys{});
    EXPECT_EQ(outcome->changed_keys, Keys{});
    // The outer parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(outcome->removed_keys, (Keys{"a", "b"}));
}

TEST(RunIngest, SharedKeysGiveSeveralRecipientsButOneListEntry) {
    // Rows 1 and 2 differ in letter case and a trailing slash but share the key "mona". Row 3 has
    // no URL and falls back to its Title; row 4 has a Title of spaces only, which counts as
    // missing.
    const auto source = gi::InMemoryRowSource{}.with_rows(
        "p", "v",
        {make_row("1", {{"github_profile_url", "https://github.com/mona"}}),
         make_row("2", {{"github_profile_url", "https://github.com/Mona/"}}),
         make_row("3", {{"Title", "zed"}}), make_row("4", {{"Title", "  "}})});
    const auto outcome = run_ingest(source, gi::SourceLocator{"p", "v"}, {});
    ASSERT_TRUE(outcome.has_value());
    Keys keys;
    for (const auto& r : outcome->recipients)
        keys.push_back(r.key);
    // Recipients keep the row order and are not merged, so "mona" appears twice here but once in
    // new_keys.
    EXPECT_EQ(keys, (Keys{"mona", "mona", "zed"}));
    EXPECT_EQ(describe(outcome->warnings), "[4] " + WARNING + "\n");
    EXPECT_EQ(outcome->new_keys, (Keys{"mona", "zed"}));
}

TEST(RunIngest, UnregisteredLocatorFailsWithNotFound) {
    const auto source = gi::InMemoryRowSource{}.with_rows("p", "v", {make_row("x", {})});
    // The registered texts are swapped, so a lookup that ignored their order would wrongly
    // succeed.
    const auto outcome = run_ingest(source, gi::SourceLocator{"v", "p"}, {});
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), gi::FetchError::not_found());
    EXPECT_EQ(gi::debug_text(outcome.error()), "NotFound");
}

class RunIngestError : public ::testing::TestWithParam<gi::FetchError> {};

TEST_P(RunIngestError, IsPassedOnUnchangedAfterOneFetch) {
    const ScriptedRowSource source{gi::unexpected(GetParam())};
    // With an existing key present, a failed fetch treated as an empty table would report "k" as
    // removed instead of returning the error.
    const std::vector<gi::Recipient> existing{make_recipient("k", "1")};
    const auto outcome = run_ingest(source, gi::SourceLocator{"first", "second"}, existing);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), GetParam());
    // One entry means that no error kind, transport included, triggers a second fetch.
    EXPECT_EQ(source.fetches,
              (std::vector<std::pair<std::string, std::string>>{{"first", "second"}}));
}

// The two transport errors carry an empty text and one with quotes and a newline, so a change to
// the message would break the equality.
INSTANTIATE_TEST_SUITE_P(Kinds, RunIngestError,
                         ::testing::Values(gi::FetchError::unauthorized(),
                                           gi::FetchError::not_found(),
                                           gi::FetchError::transport(""),
                                           gi::FetchError::transport("reset by \"peer\"\n")));

TEST(RunIngest, FetchesOnceWithTheLocatorTextsInOrder) {
    const ScriptedRowSource source{std::vector<gi::SourceRow>{make_row("1", {{"Title", "T"}})}};
    // The spaces and the empty second text must reach the source as they are, neither trimmed nor
    // rejected.
    const auto outcome = run_ingest(source, gi::SourceLocator{" P ", ""}, {});
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(source.fetches, (std::vector<std::pair<std::string, std::string>>{{" P ", ""}}));
    EXPECT_EQ(outcome->new_keys, Keys{"T"});
}

TEST(RunIngest, OutcomeOutlivesSourceAndExistingList) {
    // Declared outside the block so that the source, its rows and the existing list are destroyed
    // before the checks read the outcome.
    gi::IngestOutcome kept;
    {
        // Forty characters exceed the inline buffer of the common std::string implementations, so
        // the text lives on the heap and a view kept in the outcome would dangle.
        const std::string long_login(40, 'm');
        auto source = std::make_unique<gi::InMemoryRowSource>(gi::InMemoryRowSource{}.with_rows(
            "p", "v",
            {make_row(std::string(40, 'i'),
                      {{"github_profile_url", "https://github.com/" + long_login}})}));
        const std::vector<gi::Recipient> existing{make_recipient(std::string(40, 'r'), "1")};
        auto outcome = run_ingest(*source, gi::SourceLocator{"p", "v"}, existing);
        ASSERT_TRUE(outcome.has_value());
        kept = std::move(outcome).value();
    }
    ASSERT_EQ(kept.recipients.size(), 1U);
    EXPECT_EQ(kept.recipients[0].row_id, std::string(40, 'i'));
    EXPECT_EQ(kept.new_keys, Keys{std::string(40, 'm')});
    EXPECT_EQ(kept.removed_keys, Keys{std::string(40, 'r')});
}

}  // namespace
