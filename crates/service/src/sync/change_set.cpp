// Change computation over one key index that borrows from both input lists.
#include "sync/change_set.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sync/key_pair_index.hpp"

namespace service::sync::github_ingest {
namespace {

// A key to sort, with its first eight bytes as a big-endian number (zero-padded): where two
// such numbers differ they order the keys as their bytes do, unsigned, so most comparisons
// are one integer comparison on neighbouring memory instead of a walk to two scattered keys.
struct SortEntry {
    std::uint64_t prefix;
    std::string_view key;
};

std::uint64_t prefix_of(std::string_view key) noexcept {
    std::uint64_t prefix = 0;
    const std::size_t length = std::min<std::size_t>(key.size(), 8);
    for (std::size_t i = 0; i < 8; ++i) {
        prefix <<= 8;
        if (i < length)
            prefix |= static_cast<unsigned char>(key[i]);
    }
    return prefix;
}

// Sorted by unsigned byte value (std::string_view's comparison goes through
// char_traits<char>::compare, which is defined on unsigned char), then copied in order.
std::vector<std::string> sorted_copies(std::vector<SortEntry>& keys) {
    std::sort(keys.begin(), keys.end(), [](const SortEntry& a, const SortEntry& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.key < b.key;
    });
    std::vector<std::string> copies;
    copies.reserve(keys.size());
    for (const SortEntry& entry : keys)
        copies.emplace_back(entry.key);
    return copies;
}

// One index for both lists (rather than one per list plus a membership test each way)
// halves the hashed operations; its slots are visited once to sort every key into its list.
template <class Position>
ChangeSet compute_changes_with(std::span<const Recipient> existing,
                               std::span<const Recipient> incoming) {
    const KeyPairIndex<Position> index(existing, incoming);
    std::vector<SortEntry> new_keys;
    std::vector<SortEntry> changed_keys;
    std::vector<SortEntry> removed_keys;
    const auto add = [](std::vector<SortEntry>& list, std::string_view key) {
        list.push_back(SortEntry{prefix_of(key), key});
    };
    for (const auto& slot : index.slots()) {
        const Recipient* const old_record = index.existing_of(slot);
        const Recipient* const new_record = index.incoming_of(slot);
        if (old_record == nullptr) {
            if (new_record != nullptr)
                add(new_keys, new_record->key);
        } else if (new_record == nullptr) {
            add(removed_keys, old_record->key);
        } else if (records_differ(*old_record, *new_record)) {
            add(changed_keys, new_record->key);
        }
    }
    return ChangeSet{
        .new_keys = sorted_copies(new_keys),
        .changed_keys = sorted_copies(changed_keys),
        .removed_keys = sorted_copies(removed_keys),
    };
}

}  // namespace

bool records_differ(const Recipient& a, const Recipient& b) noexcept {
    return a.row_id != b.row_id || a.discord_username != b.discord_username ||
           a.discord_user_id != b.discord_user_id;
}

ChangeSet compute_changes(std::span<const Recipient> existing,
                          std::span<const Recipient> incoming) {
    constexpr std::size_t compact_limit = KeyPairIndex<std::uint32_t>::max_list_size();
    if (existing.size() <= compact_limit && incoming.size() <= compact_limit)
        return compute_changes_with<std::uint32_t>(existing, incoming);
    return compute_changes_with<std::uint64_t>(existing, incoming);
}

}  // namespace service::sync::github_ingest
