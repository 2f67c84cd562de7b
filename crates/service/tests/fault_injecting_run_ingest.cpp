// A run_ingest that can be told to go wrong, linked in place of the real one
// into github_ingest_fault_tests, so that the test cases' failure reports can be
// checked whole. INGEST_FAULT picks the fault; without it the run is the real one.
//
//   keep-bad-rows    every skipped row still gives a recipient
//   drop-good-rows   every row is skipped with a warning
//   not-found        the fetch fails with NotFound
//   transport        the fetch fails with a transport error
//   ignore-changes   no key is ever reported as changed
#include <cstdlib>
#include <string_view>

#include "sync/github_ingest.hpp"

namespace service::sync::github_ingest {

Expected<IngestOutcome, FetchError> run_ingest(const RowSource& source,
                                               const SourceLocator& locator,
                                               std::span<const Recipient> existing) {
    const char* setting = std::getenv("INGEST_FAULT");
    const std::string_view fault = setting != nullptr ? setting : "";
    if (fault == "not-found")
        return unexpected(FetchError::not_found());
    if (fault == "transport") {
        return unexpected(FetchError::transport("connection \"reset\"\nby peer"));
    }
    auto rows = source.fetch_rows(locator.first, locator.second);
    if (!rows)
        return unexpected(rows.error());
    auto [recipients, warnings] = map_rows(*rows);
    if (fault == "keep-bad-rows") {
        for (const IngestWarning& warning : warnings) {
            Recipient kept;
            kept.row_id = warning.row_id;
            kept.key = warning.row_id;
            recipients.push_back(std::move(kept));
        }
    }
    if (fault == "drop-good-rows") {
        for (const Recipient& recipient : recipients) {
            warnings.push_back(IngestWarning{.row_id = recipient.row_id, .message = "dropped"});
        }
        recipients.clear();
    }
    ChangeSet changes = compute_changes(existing, recipients);
    if (fault == "ignore-changes")
        changes.changed_keys.clear();
    return IngestOutcome{
        .recipients = std::move(recipients),
        .warnings = std::move(warnings),
        .new_keys = std::move(changes.new_keys),
        .changed_keys = std::move(changes.changed_keys),
        .removed_keys = std::move(changes.removed_keys),
    };
}

}  // namespace service::sync::github_ingest
