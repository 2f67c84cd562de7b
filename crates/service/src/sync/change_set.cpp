// Change computation over key indexes that borrow from the input lists.
#include "sync/change_set.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace service::sync::github_ingest {
namespace {

using KeyIndex = std::unordered_map<std::string_view, const Recipient*>;

// Later records overwrite earlier ones, so each key maps to its last record in list order.
KeyIndex index_by_key(std::span<const Recipient> records) {
    KeyIndex index;
    index.reserve(records.size());
    for (const Recipient& record : records)
        index.insert_or_assign(record.key, &record);
    return index;
}

// string_view's ordering goes through char_traits<char>::compare, which the standard
// defines on unsigned char, so this is plain byte order whatever the signedness of char.
std::vector<std::string> sorted_copies(std::vector<std::string_view>& keys) {
    std::sort(keys.begin(), keys.end());
    return std::vector<std::string>(keys.begin(), keys.end());
}

}  // namespace

bool records_differ(const Recipient& a, const Recipient& b) noexcept {
    return a.row_id != b.row_id || a.discord_username != b.discord_username ||
           a.discord_user_id != b.discord_user_id;
}

ChangeSet compute_changes(std::span<const Recipient> existing,
                          std::span<const Recipient> incoming) {
    const KeyIndex existing_index = index_by_key(existing);
    const KeyIndex incoming_index = index_by_key(incoming);

    std::vector<std::string_view> new_keys;
    std::vector<std::string_view> changed_keys;
    std::vector<std::string_view> removed_keys;
    for (const auto& [key, record] : incoming_index) {
        const auto known = existing_index.find(key);
        if (known == existing_index.end()) {
            new_keys.push_back(key);
        } else if (records_differ(*known->second, *record)) {
            changed_keys.push_back(key);
        }
    }
    for (const auto& entry : existing_index) {
        if (!incoming_index.contains(entry.first))
            removed_keys.push_back(entry.first);
    }

    return ChangeSet{
        .new_keys = sorted_copies(new_keys),
        .changed_keys = sorted_copies(changed_keys),
        .removed_keys = sorted_copies(removed_keys),
    };
}

}  // namespace service::sync::github_ingest
