// The index behind the change computation: for every key, the last record of each of two
// lists that carries it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "sync/recipient.hpp"

namespace service::sync::github_ingest {

// Open addressing with linear probing over one flat array of small slots. A slot holds the
// positions (plus one; zero for none) of the last existing and the last incoming record
// with its key, and the high bits of the key's hash, so that a probe compares key bytes only
// when those bits agree. Keys are borrowed from the records, never copied.
//
// Large lists spend their time waiting for memory: every key lands on a random slot. So the
// hashes of a list are computed first, in one sequential pass, and each insertion fetches
// the slot of the key a few places ahead while it works on the current one.
//
// Position is the unsigned type of a slot's fields: std::uint32_t halves the table when both
// lists are shorter than 2^32 - 1, which is the case worth making fast.
template <class Position>
class KeyPairIndex {
public:
    struct Slot {
        Position tag = 0;
        Position existing = 0;  // position + 1 in the existing list, 0 for none
        Position incoming = 0;  // position + 1 in the incoming list, 0 for none
    };

    static constexpr std::size_t max_list_size() noexcept {
        return static_cast<std::size_t>(std::numeric_limits<Position>::max()) - 1;
    }

    KeyPairIndex(std::span<const Recipient> existing, std::span<const Recipient> incoming)
        : existing_(existing), incoming_(incoming) {
        // At most two thirds full even when no key repeats: probes stay short.
        const std::size_t keys = existing.size() + incoming.size();
        slots_.resize(std::bit_ceil(std::max<std::size_t>(16, keys + keys / 2)));
        mask_ = slots_.size() - 1;
        std::vector<std::size_t> hashes;
        insert_all(existing, &Slot::existing, hashes);
        insert_all(incoming, &Slot::incoming, hashes);
    }

    // Every slot; the ones with both positions zero are unused.
    std::span<const Slot> slots() const noexcept { return slots_; }

    const Recipient* existing_of(const Slot& slot) const noexcept {
        return slot.existing == 0 ? nullptr : &existing_[slot.existing - 1];
    }
    const Recipient* incoming_of(const Slot& slot) const noexcept {
        return slot.incoming == 0 ? nullptr : &incoming_[slot.incoming - 1];
    }

private:
    // How many keys ahead an insertion fetches its slot: enough to cover a memory access.
    static constexpr std::size_t LOOKAHEAD = 8;

    static Position tag_of(std::size_t hash) noexcept {
        constexpr int shift = sizeof(std::size_t) > sizeof(Position)
                                  ? 8 * (sizeof(std::size_t) - sizeof(Position))
                                  : 0;
        return static_cast<Position>(hash >> shift);
    }

    std::string_view key_of(const Slot& slot) const noexcept {
        return slot.existing != 0 ? std::string_view(existing_[slot.existing - 1].key)
                                  : std::string_view(incoming_[slot.incoming - 1].key);
    }

    // Walking the list in order lets a later record with a key replace an earlier one.
    void insert_all(std::span<const Recipient> list, Position Slot::*side,
                    std::vector<std::size_t>& hashes) {
        const std::hash<std::string_view> hash;
        hashes.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            hashes[i] = hash(list[i].key);

        for (std::size_t i = 0; i < list.size(); ++i) {
            // Two stages ahead: the slot of a later key, and for a nearer key whose slot has
            // arrived by now, the record whose key a match would be compared with.
            if (i + 2 * LOOKAHEAD < list.size())
                __builtin_prefetch(&slots_[hashes[i + 2 * LOOKAHEAD] & mask_], 1);
            if (i + LOOKAHEAD < list.size()) {
                const Slot& ahead = slots_[hashes[i + LOOKAHEAD] & mask_];
                if (ahead.existing != 0 || ahead.incoming != 0)
                    __builtin_prefetch(key_of(ahead).data());
            }
            const std::string_view key = list[i].key;
            const Position tag = tag_of(hashes[i]);
            std::size_t at = hashes[i] & mask_;
            while (true) {
                Slot& slot = slots_[at];
                if (slot.existing == 0 && slot.incoming == 0) {
                    slot.tag = tag;
                    slot.*side = static_cast<Position>(i + 1);
                    break;
                }
                if (slot.tag == tag && key_of(slot) == key) {
                    slot.*side = static_cast<Position>(i + 1);
                    break;
                }
                at = (at + 1) & mask_;
            }
        }
    }

    std::span<const Recipient> existing_;
    std::span<const Recipient> incoming_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace service::sync::github_ingest
