// Turning fetched rows into recipients, with a warning for each row that gives no key.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sync/ingest_warning.hpp"
#include "sync/recipient.hpp"
#include "sync/source_row.hpp"

namespace service::sync::github_ingest {

// A "github_profile_url" value counts as a profile URL when it contains this anywhere
// (after trimming and ASCII lowercasing).
inline constexpr std::string_view PROFILE_HOST_MARKER = "github.com/";

// The one warning message of the mapping: 68 bytes, the dash being U+2014.
inline constexpr std::string_view MISSING_KEY_MESSAGE =
    "missing Title and github_profile_url \xe2\x80\x94 cannot derive recipient key";

// Rows in order give recipients (first) and warnings (second), each row exactly one of
// the two. Every text is copied, so the rows may be released afterwards.
std::pair<std::vector<Recipient>, std::vector<IngestWarning>> map_rows(
    std::span<const SourceRow> rows);

// The same mapping over rows that the caller gives up: texts are moved out of the rows
// rather than copied, so afterwards the rows are only fit to be released.
std::pair<std::vector<Recipient>, std::vector<IngestWarning>> map_rows_moving(
    std::span<SourceRow> rows);

// The trimmed "Title" of the row, case kept. When the row has no Title or a blank one,
// appends the missing-key warning for the row and returns an empty text.
std::string key_from_title(const SourceRow& row, std::vector<IngestWarning>& warnings);

// The comma-separated items of a list column, trimmed, empty items dropped, order and
// duplicates kept. An absent column gives an empty list.
std::vector<std::string> split_list(std::optional<std::string_view> value);

}  // namespace service::sync::github_ingest
