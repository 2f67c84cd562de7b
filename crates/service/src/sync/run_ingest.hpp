// One ingest run: fetch, map, compare with the recipients already known.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "sync/expected.hpp"
#include "sync/fetch_error.hpp"
#include "sync/ingest_warning.hpp"
#include "sync/recipient.hpp"
#include "sync/row_source.hpp"

namespace service::sync::github_ingest {

// Owns copies of every text; nothing refers back to the fetched rows or the caller's list.
struct IngestOutcome {
    std::vector<Recipient> recipients;
    std::vector<IngestWarning> warnings;
    std::vector<std::string> new_keys;
    std::vector<std::string> changed_keys;
    std::vector<std::string> removed_keys;
};

// Calls source.fetch_rows(locator.first, locator.second) once; a failed fetch is returned
// as it came, with no retry. Otherwise maps the rows and compares the recipients with
// `existing`. Keeps nothing after returning.
Expected<IngestOutcome, FetchError> run_ingest(const RowSource& source,
                                               const SourceLocator& locator,
                                               std::span<const Recipient> existing);

}  // namespace service::sync::github_ingest
