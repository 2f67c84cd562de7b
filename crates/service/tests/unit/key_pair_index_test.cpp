// The key index of the change computation, for both widths of its slots.
#include "sync/key_pair_index.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ingest_test_support.hpp"

namespace {

namespace gi = service::sync::github_ingest;
using ingest_test::make_recipient;

// Key -> (position in existing, position in incoming), -1 for none, read off the slots; a
// key found in two slots is a fault and is reported as such.
template <class Position>
std::map<std::string, std::pair<long, long>> positions_of(
    const gi::KeyPairIndex<Position>& index, const std::vector<gi::Recipient>& existing,
    const std::vector<gi::Recipient>& incoming) {
    std::map<std::string, std::pair<long, long>> found;
    for (const auto& slot : index.slots()) {
        const gi::Recipient* old_record = index.existing_of(slot);
        const gi::Recipient* new_record = index.incoming_of(slot);
        // A slot with neither record is an unused one and holds no key to report.
        if (old_record == nullptr && new_record == nullptr)
            continue;
        // Either record can supply the key; when both are present they must agree, which the next
        // check confirms.
        const std::string key = old_record != nullptr ? old_record->key : new_record->key;
        if (old_record != nullptr && new_record != nullptr) {
            EXPECT_EQ(old_record->key, new_record->key);
        }
        // Subtracting data() turns a record pointer into its list position. This holds only while
        // the index points into the very vectors passed here, so callers must hand over the same
        // lists the index was built from.
        const auto [at, fresh] =
            found.emplace(key, std::pair(old_record ? old_record - existing.data() : -1L,
                                         new_record ? new_record - incoming.data() : -1L));
        // The map's emplace does not overwrite, so for a repeated key the first slot's positions
        // stay and fresh is false.
        EXPECT_TRUE(fresh) << "key in two slots: " << key;
    }
    return found;
}

// All records share one row id, so records with the same key can be told apart only by their
// position.
std::vector<gi::Recipient> with_keys(const std::vector<std::string>& keys) {
    std::vector<gi::Recipient> list;
    for (const auto& key : keys)
        list.push_back(make_recipient(key, "row"));
    return list;
}

// The fixture holds no state; it only carries the slot width as a type parameter.
template <class Position>
class KeyPairIndexTest : public ::testing::Test {};

using Widths = ::testing::Types<std::uint32_t, std::uint64_t>;
TYPED_TEST_SUITE(KeyPairIndexTest, Widths);

// Key a stands at 0 and 2 in existing, so 2 wins; c stands at 1 and 2 in incoming, so 2 wins
// again. Key b is in both lists and gets (1, 0). The empty key counts like any other, and A is
// distinct from a.
TYPED_TEST(KeyPairIndexTest, HoldsTheLastRecordOfEachListPerKey) {
    const auto existing = with_keys({"a", "b", "a", ""});
    const auto incoming = with_keys({"b", "c", "c", "A"});
    const gi::KeyPairIndex<TypeParam> index(existing, incoming);
    const std::map<std::string, std::pair<long, long>> expected{
        {"", {3, -1}}, {"A", {-1, 3}}, {"a", {2, -1}}, {"b", {1, 0}}, {"c", {-1, 2}}};
    EXPECT_EQ(positions_of(index, existing, incoming), expected);
}

TYPED_TEST(KeyPairIndexTest, EmptyListsLeaveEverySlotUnused) {
    const std::vector<gi::Recipient> none;
    const gi::KeyPairIndex<TypeParam> index(none, none);
    // Even without records the table has slots, so the next check really walks over unused ones
    // instead of passing on an empty range.
    EXPECT_FALSE(index.slots().empty());
    EXPECT_TRUE(positions_of(index, none, none).empty());
}

// Enough keys that probes run into one another and wrap around the end of the table.
TYPED_TEST(KeyPairIndexTest, ManyKeysEachInOneSlot) {
    // The old keys run from k0 to k5999 and the new ones from k3000 to k8999. They share 3000
    // keys, which leaves 6000 + 6000 - 3000 = 9000 distinct ones.
    std::vector<std::string> old_keys;
    std::vector<std::string> new_keys;
    for (int i = 0; i < 6000; ++i) {
        old_keys.push_back("k" + std::to_string(i));
        new_keys.push_back("k" + std::to_string(i + 3000));
    }
    const auto existing = with_keys(old_keys);
    const auto incoming = with_keys(new_keys);
    const gi::KeyPairIndex<TypeParam> index(existing, incoming);
    const auto found = positions_of(index, existing, incoming);
    ASSERT_EQ(found.size(), 9000U);
    // One key from each group: k0 is only in the old list, k3000 is old position 3000 and new
    // position 0, and k8999 is only in the new list, at its last position.
    EXPECT_EQ(found.at("k0"), std::pair(0L, -1L));
    EXPECT_EQ(found.at("k3000"), std::pair(3000L, 0L));
    EXPECT_EQ(found.at("k8999"), std::pair(-1L, 5999L));
}

}  // namespace
