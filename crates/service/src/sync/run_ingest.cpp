// The ingest run.
#include "sync/run_ingest.hpp"

#include <utility>

#include "sync/change_set.hpp"
#include "sync/row_mapping.hpp"

namespace service::sync::github_ingest {

Expected<IngestOutcome, FetchError> run_ingest(const RowSource& source,
                                               const SourceLocator& locator,
                                               std::span<const Recipient> existing) {
    auto rows = source.fetch_rows(locator.first, locator.second);
    if (!rows)
        return unexpected(std::move(rows).error());

    // The fetched rows are this run's own and are released at its end, so their texts are
    // moved into the recipients instead of copied.
    auto [recipients, warnings] = map_rows_moving(*rows);
    ChangeSet changes = compute_changes(existing, recipients);
    return IngestOutcome{
        .recipients = std::move(recipients),
        .warnings = std::move(warnings),
        .new_keys = std::move(changes.new_keys),
        .changed_keys = std::move(changes.changed_keys),
        .removed_keys = std::move(changes.removed_keys),
    };
}

}  // namespace service::sync::github_ingest
