// The ingest test cases of github_ingest_tests; reports point at their lines.
// clang-format off
#include "cases.hpp"

namespace gi = service::sync::github_ingest;

void
t::github_ingest_mapping_skips_invalid_rows_and_emits_warnings() {
    // A row with a GitHub profile URL gives a recipient keyed by the login.
    gi::SourceRow good;
    good.id = "good";
    good.columns.emplace("github_profile_url", "https://github.com/octocat");
    good.columns.emplace("discord_username", "octo");

    // A row with neither a profile URL nor a Title gives no key, and so a
    // warning instead of a recipient.
    gi::SourceRow bad;
    bad.id = "bad";

    std::vector<gi::SourceRow> rows;
    rows.push_back(std::move(good));
    rows.push_back(std::move(bad));

    // The source serves the rows under the locator "p" / "v".
    gi::InMemoryRowSource source =
        gi::InMemoryRowSource{}.with_rows("p", "v", std::move(rows));

    // Nothing is known from earlier runs, so every key the run finds is new.
    // No key can be changed or removed.
    const std::vector<gi::Recipient> existing;

    const gi::SourceLocator locator{
        .first = "p",
        .second = "v",
    };

    // The run fetches both rows, maps them and compares the one recipient
    // with the empty list of known recipients: its key is new.
    // The checks look only at the counts and at the new keys; the warning's
    // text and the recipient's fields are checked by the mapping's unit tests.
    const gi::IngestOutcome outcome =
     TR_EXPECT_OK(gi::run_ingest(source, locator, existing), "ingest");

    TR_ASSERT_EQ(outcome.recipients.size(), 1);
    TR_ASSERT_EQ(outcome.warnings.size(), 1);
    TR_ASSERT_EQ(outcome.new_keys, std::vector<std::string>{"octocat"});
}

void
t::github_ingest_tests_computes_new_changed_and_removed_recipients() {
    // "new" is not known yet.
    gi::SourceRow added;
    added.id = "new-id";
    added.columns.emplace("github_profile_url", "https://github.com/new");
    added.columns.emplace("discord_username", "new");

    // "old" is known, under another row id and another Discord name.
    gi::SourceRow changed;
    changed.id = "changed-id";
    changed.columns.emplace("github_profile_url", "https://github.com/old");
    changed.columns.emplace("discord_username", "v2");

    std::vector<gi::SourceRow> rows;
    rows.push_back(std::move(added));
    rows.push_back(std::move(changed));

    gi::InMemoryRowSource source =
        gi::InMemoryRowSource{}.with_rows("p", "v", std::move(rows));

    // The recipients of an earlier run. They do not come from the mapping, so
    // their purpose colour may be absent.
    const std::vector<gi::Recipient> existing = {
        gi::Recipient{
            .row_id = "old-id",
            .discord_username = "v1",
            .discord_user_id = std::nullopt,
            .avatar_hash = std::nullopt,
            .avatar_gh_sha = std::nullopt,
            .key = "old",
            .shopify_profile_url = std::nullopt,
            .purpose = std::nullopt,
            .purpose_color = std::nullopt,
            .vision_rx_od = std::nullopt,
            .vision_rx_os = std::nullopt,
            .product_names = {},
            .product_shopify_urls = {},
        },
        // No row gives "removed" any more.
        gi::Recipient{
            .row_id = "removed-id",
            .discord_username = std::nullopt,
            .discord_user_id = std::nullopt,
            .avatar_hash = std::nullopt,
            .avatar_gh_sha = std::nullopt,
            .key = "removed",
            .shopify_profile_url = std::nullopt,
            .purpose = std::nullopt,
            .purpose_color = std::nullopt,
            .vision_rx_od = std::nullopt,
            .vision_rx_os = std::nullopt,
            .product_names = {},
            .product_shopify_urls = {},
        },
    };

    const gi::SourceLocator locator{
        .first = "p",
        .second = "v",
    };

    // "new" is new; "old" is changed, since its row id and its Discord name
    // differ from the known record; "removed" is removed. The recipients and
    // warnings themselves are not looked at here.
    //
    // Each list is sorted and holds a key at most once, so a plain comparison
    // with the expected list is exact.
    // A change computation that ignored row ids and Discord names would leave
    // "old" out of the changed keys, and the second check would fail with an
    // empty list on the left.
    const gi::IngestOutcome outcome =
     TR_EXPECT_OK(gi::run_ingest(source, locator, existing), "ingest");

    TR_ASSERT_EQ(outcome.new_keys, std::vector<std::string>{"new"});
    TR_ASSERT_EQ(outcome.changed_keys, std::vector<std::string>{"old"});
    TR_ASSERT_EQ(outcome.removed_keys, std::vector<std::string>{"removed"});
}

// The static test list, in name order. The positions are those of the names
// above: the line, the column where the name begins, and the column just past it.
const test_runner::TestDescriptor TESTS[] = {
    {
        .name = "github_ingest_mapping_skips_invalid_rows_and_emits_warnings",
        .source_path = __FILE__,
        .start_line = 8,
        .start_col = 4,
        .end_line = 8,
        .end_col = 63,
        .test_type = test_runner::TestType::integration,
        .test_fn = t::github_ingest_mapping_skips_invalid_rows_and_emits_warnings,
    },
    {
        .name = "github_ingest_tests_computes_new_changed_and_removed_recipients",
        .source_path = __FILE__,
        .start_line = 50,
        .start_col = 4,
        .end_line = 50,
        .end_col = 67,
        .test_type = test_runner::TestType::integration,
        .test_fn = t::github_ingest_tests_computes_new_changed_and_removed_recipients,
    },
};

int main(int argc, char** argv) { return test_runner::test_main_static(argc, argv, TESTS); }
