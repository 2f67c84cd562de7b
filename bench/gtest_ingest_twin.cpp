// The two ingest cases of github_ingest_tests on GoogleTest: the start-up cost that our
// runner is compared with.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sync/github_ingest.hpp"

namespace gi = service::sync::github_ingest;

namespace {

// The login ends up as the mapped record's key: the first test passes "octocat" here and expects
// the same text in new_keys.
gi::SourceRow row(std::string id, std::string login, std::string discord) {
    gi::SourceRow made;
    made.id = std::move(id);
    made.columns.emplace("github_profile_url", "https://github.com/" + login);
    made.columns.emplace("discord_username", std::move(discord));
    return made;
}

// A stored record to compare against. Its key has to equal a row's login for the two to meet;
// fields not set here keep their defaults.
gi::Recipient known(std::string key, std::string row_id, std::optional<std::string> discord) {
    gi::Recipient record;
    record.key = std::move(key);
    record.row_id = std::move(row_id);
    record.discord_username = std::move(discord);
    return record;
}

// Has to name the same pair, "p" and "v", under which both tests store their rows through
// with_rows.
const gi::SourceLocator LOCATOR{.first = "p", .second = "v"};

}  // namespace

TEST(GithubIngest, MappingSkipsInvalidRowsAndEmitsWarnings) {
    gi::SourceRow bad;
    // An id without columns, so nothing can supply a key: this row accounts for the one expected
    // warning and gives no recipient.
    bad.id = "bad";
    std::vector<gi::SourceRow> rows;
    rows.push_back(row("good", "octocat", "octo"));
    rows.push_back(std::move(bad));
    const auto source = gi::InMemoryRowSource{}.with_rows("p", "v", std::move(rows));

    const auto outcome = gi::run_ingest(source, LOCATOR, {});
    // ASSERT leaves the test here on failure, so the lines below never dereference an empty
    // outcome.
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->recipients.size(), 1U);
    EXPECT_EQ(outcome->warnings.size(), 1U);
    EXPECT_EQ(outcome->new_keys, std::vector<std::string>{"octocat"});
}

TEST(GithubIngest, ComputesNewChangedAndRemovedRecipients) {
    std::vector<gi::SourceRow> rows;
    rows.push_back(row("new-id", "new", "new"));
    rows.push_back(row("changed-id", "old", "v2"));
    const auto source = gi::InMemoryRowSource{}.with_rows("p", "v", std::move(rows));
    // "old" is on both sides with its Discord name going from v1 to v2, "new" is only in the rows
    // and "removed" only here, so each list below gets one key.
    const std::vector<gi::Recipient> existing = {known("old", "old-id", "v1"),
                                                 known("removed", "removed-id", std::nullopt)};

    const auto outcome = gi::run_ingest(source, LOCATOR, existing);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->new_keys, std::vector<std::string>{"new"});
    EXPECT_EQ(outcome->changed_keys, std::vector<std::string>{"old"});
    EXPECT_EQ(outcome->removed_keys, std::vector<std::string>{"removed"});
}
