// Which recipient keys are new, changed or removed between two lists of recipients.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "sync/recipient.hpp"

namespace service::sync::github_ingest {

// Each list holds a key at most once and is sorted by unsigned byte value; no key is in
// two lists.
struct ChangeSet {
    std::vector<std::string> new_keys;
    std::vector<std::string> changed_keys;
    std::vector<std::string> removed_keys;
};

// True when row_id, discord_username or discord_user_id differ; an absent optional differs
// from a present empty one. No other field counts.
bool records_differ(const Recipient& a, const Recipient& b) noexcept;

// Compares by key; where a list holds a key several times, its last record with that key is
// the one compared. Expected time linear in both lengths, plus sorting the results.
ChangeSet compute_changes(std::span<const Recipient> existing, std::span<const Recipient> incoming);

}  // namespace service::sync::github_ingest
