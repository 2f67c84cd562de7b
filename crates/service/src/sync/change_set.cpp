// Change computation over one key index that borrows from both input lists.
#include "sync/change_set.hpp"

#include <algorithm>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace service::sync::github_ingest {
namespace {

// The last record of each list that carries a key; null where the list has none.
struct KeyRecords {
    const Recipient* existing = nullptr;
    const Recipient* incoming = nullptr;
};

// Copies first, then sorts: the copies of short keys sit inline in the vector, so the sort
// compares neighbouring memory instead of chasing keys scattered over the input records.
// std::string's ordering goes through char_traits<char>::compare, which the standard
// defines on unsigned char, so this is plain byte order whatever the signedness of char.
std::vector<std::string> sorted_copies(const std::vector<std::string_view>& keys) {
    std::vector<std::string> copies(keys.begin(), keys.end());
    std::sort(copies.begin(), copies.end());
    return copies;
}

}  // namespace

bool records_differ(const Recipient& a, const Recipient& b) noexcept {
    return a.row_id != b.row_id || a.discord_username != b.discord_username ||
           a.discord_user_id != b.discord_user_id;
}

ChangeSet compute_changes(std::span<const Recipient> existing,
                          std::span<const Recipient> incoming) {
    // One index for both sides (rather than one per list plus a membership test each way)
    // halves the hashed operations, and taking its nodes from an arena that is dropped
    // whole avoids a malloc and a free per key; both dominate on large lists.
    std::pmr::monotonic_buffer_resource arena;
    std::pmr::unordered_map<std::string_view, KeyRecords> index(&arena);
    index.reserve(existing.size() + incoming.size());
    // Walking each list in order lets a later record with the same key replace an earlier one.
    for (const Recipient& record : existing)
        index[record.key].existing = &record;
    for (const Recipient& record : incoming)
        index[record.key].incoming = &record;

    std::vector<std::string_view> new_keys;
    std::vector<std::string_view> changed_keys;
    std::vector<std::string_view> removed_keys;
    for (const auto& [key, records] : index) {
        if (records.existing == nullptr) {
            new_keys.push_back(key);
        } else if (records.incoming == nullptr) {
            removed_keys.push_back(key);
        } else if (records_differ(*records.existing, *records.incoming)) {
            changed_keys.push_back(key);
        }
    }

    return ChangeSet{
        .new_keys = sorted_copies(new_keys),
        .changed_keys = sorted_copies(changed_keys),
        .removed_keys = sorted_copies(removed_keys),
    };
}

}  // namespace service::sync::github_ingest
