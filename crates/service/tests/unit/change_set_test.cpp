// Change computation: new, changed and removed keys, and which fields count.
#include "sync/change_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ingest_test_support.hpp"

namespace {

namespace gi = service::sync::github_ingest;
using ingest_test::make_recipient;
using Keys = std::vector<std::string>;

// Checks gi::compute_changes, which turns the known and the incoming recipients into sorted lists
// of new, changed and removed keys, and gi::records_differ, which compares two records. Tables of
// named cases feed parameterized tests that pass each row to the function and compare the result
// with the row's expected values. A separate test pins the byte order of the keys. The last suite
// draws random lists from a seeded generator and compares compute_changes with an ordered-map
// computation written out in the test body, so a change to the rules has to be made there as well
// as in the tables.
struct ChangeCase {
    const char* name;
    std::vector<gi::Recipient> existing;
    std::vector<gi::Recipient> incoming;
    Keys new_keys;
    Keys changed_keys;
    Keys removed_keys;
};

// Empty fixture that only fixes the parameter type; the rows come from the instantiation with the
// same suite name below.
class ComputeChanges : public ::testing::TestWithParam<ChangeCase> {};

// Whole vectors are compared, so a wrong order or a key listed twice fails just as a missing key
// does. EXPECT lets one run report all three lists.
TEST_P(ComputeChanges, ReportsSortedKeyLists) {
    const ChangeCase& c = GetParam();
    const gi::ChangeSet changes = gi::compute_changes(c.existing, c.incoming);
    EXPECT_EQ(changes.new_keys, c.new_keys);
    EXPECT_EQ(changes.changed_keys, c.changed_keys);
    EXPECT_EQ(changes.removed_keys, c.removed_keys);
}

// Takes the record by value, so the caller's record stays as it is and two calls can give records
// that differ in purpose alone.
gi::Recipient with_purpose(gi::Recipient r, std::string purpose) {
    r.purpose = std::move(purpose);
    return r;
}

// Every field except the three that count differs from make_recipient's.
gi::Recipient with_other_fields(gi::Recipient r) {
    // The key, the row id and both Discord fields stay as passed in, so compute_changes still
    // pairs the result with the original record and must find no change.
    r.avatar_hash = "h";
    r.avatar_gh_sha = "s";
    r.shopify_profile_url = "u";
    r.purpose = "p";
    r.purpose_color = "#4a7cff";
    r.vision_rx_od = "od";
    r.vision_rx_os = "os";
    r.product_names = {"n"};
    r.product_shopify_urls = {"u"};
    return r;
}

// Each row reads existing, incoming, then the expected new, changed and removed keys. A repeated
// key is listed once and judged by its last record: in last_existing_differs the known row ids of
// "k" are "1", then "other", so an incoming "1" is a change, while the reverse order in
// last_existing_equal gives none. An absent user id differs from an empty one. Keys match byte for
// byte: "Mona" is removed while "mona" and "MONA" are new. The keys with a NUL byte need the
// explicit length 3, since a plain literal would end at the NUL and become "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeChanges,
    ::testing::Values(
        ChangeCase{"both_empty", {}, {}, {}, {}, {}},
        ChangeCase{"existing_empty",
                   {},
                   {make_recipient("b", "1"), make_recipient("a", "2"), make_recipient("b", "3")},
                   {"a", "b"},
                   {},
                   {}},
        ChangeCase{"incoming_empty",
                   {make_recipient("z", "1"), make_recipient("y", "2"), make_recipient("z", "3")},
                   {},
                   {},
                   {},
                   {"y", "z"}},
        ChangeCase{
            "new_changed_removed",
            {make_recipient("old", "old-id", "v1"), make_recipient("removed", "removed-id")},
            {make_recipient("new", "new-id", "new"), make_recipient("old", "changed-id", "v2")},
            {"new"},
            {"old"},
            {"removed"}},
        ChangeCase{"same_records",
                   {make_recipient("k", "1", "u", "id")},
                   {make_recipient("k", "1", "u", "id")},
                   {},
                   {},
                   {}},
        ChangeCase{"only_purpose_differs",
                   {with_purpose(make_recipient("k", "1", "u"), "a")},
                   {with_purpose(make_recipient("k", "1", "u"), "b")},
                   {},
                   {},
                   {}},
        ChangeCase{"only_ignored_fields_differ",
                   {make_recipient("k", "1", "u", "id")},
                   {with_other_fields(make_recipient("k", "1", "u", "id"))},
                   {},
                   {},
                   {}},
        ChangeCase{"row_id_differs",
                   {make_recipient("k", "1")},
                   {make_recipient("k", "2")},
                   {},
                   {"k"},
                   {}},
        ChangeCase{"user_id_absent_vs_empty",
                   {make_recipient("k", "1", std::nullopt, std::nullopt)},
                   {make_recipient("k", "1", std::nullopt, "")},
                   {},
                   {"k"},
                   {}},
        ChangeCase{"last_existing_differs",
                   {make_recipient("k", "1", "u"), make_recipient("k", "other", "u")},
                   {make_recipient("k", "1", "u")},
                   {},
                   {"k"},
                   {}},
        ChangeCase{"last_existing_equal",
                   {make_recipient("k", "other", "u"), make_recipient("k", "1", "u")},
                   {make_recipient("k", "1", "u")},
                   {},
                   {},
                   {}},
        ChangeCase{"last_incoming_compared",
                   {make_recipient("k", "1")},
                   {make_recipient("k", "1"), make_recipient("k", "2")},
                   {},
                   {"k"},
                   {}},
        ChangeCase{"duplicate_new_key_once",
                   {},
                   {make_recipient("n", "1"), make_recipient("n", "2")},
                   {"n"},
                   {},
                   {}},
        ChangeCase{"case_matters",
                   {make_recipient("Mona", "1")},
                   {make_recipient("mona", "1"), make_recipient("MONA", "1")},
                   {"MONA", "mona"},
                   {},
                   {"Mona"}},
        ChangeCase{"byte_order",
                   {},
                   {make_recipient("\xc3\xa9", "1"), make_recipient("b", "1"),
                    make_recipient("ab", "1"), make_recipient("a", "1"), make_recipient("B", "1"),
                    make_recipient("\x7f", "1"), make_recipient("Z", "1"), make_recipient("", "1")},
                   {"", "B", "Z", "a", "ab", "b", "\x7f", "\xc3\xa9"},
                   {},
                   {}},
        ChangeCase{"keys_with_nul_bytes",
                   {make_recipient(std::string("a\0b", 3), "1")},
                   {make_recipient(std::string("a\0c", 3), "1"), make_recipient("a", "1")},
                   {"a", std::string("a\0c", 3)},
                   {},
                   {std::string("a\0b", 3)}}),
    ingest_test::CaseName());

// Each of the three lists sorts bytes from 0x80 up after the ASCII ones, whatever the
// signedness of char.
TEST(ComputeChanges, StringOrderComparesUnsignedBytes) {
    // As signed values the bytes 0x80 and 0xff are -128 and -1 and would sort before "Z" (90) and
    // "a" (97); as unsigned ones they are 128 and 255 and come last. The inputs are out of order,
    // so passing them through unsorted fails too. The hyphen after \xff also ends the hex escape,
    // which would otherwise take in the "c" of "changed".
    const std::vector<gi::Recipient> existing{
        make_recipient("\x80", "1"),         make_recipient("a", "1"),
        make_recipient("\xff", "1"),         make_recipient("Z", "1"),
        make_recipient("\xff-changed", "1"), make_recipient("Z-changed", "1")};
    // The two "-changed" keys are in both lists with row ids "1" and "2", so they count as
    // changed. The four bare keys above have no partner here and are removed, and the "-new" keys
    // have none there.
    const std::vector<gi::Recipient> incoming{
        make_recipient("\xff-changed", "2"), make_recipient("Z-changed", "2"),
        make_recipient("\xff-new", "1"),     make_recipient("a-new", "1"),
        make_recipient("\x80-new", "1"),     make_recipient("Z-new", "1")};
    const gi::ChangeSet changes = gi::compute_changes(existing, incoming);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(changes.new_keys, (Keys{"Z-new", "a-new", "\x80-new", "\xff-new"}));
    EXPECT_EQ(changes.changed_keys, (Keys{"Z-changed", "\xff-changed"}));
    EXPECT_EQ(changes.removed_keys, (Keys{"Z", "a", "\x80", "\xff"}));
}

struct DifferCase {
    const char* name;
    gi::Recipient a;
    gi::Recipient b;
    // The answer expected for both argument orders.
    bool differ;
};

class RecordsDiffer : public ::testing::TestWithParam<DifferCase> {};

// Asks in both directions, so a comparison that handled an absent value correctly on one side only
// would fail.
TEST_P(RecordsDiffer, ComparesRowIdAndDiscordFields) {
    const DifferCase& c = GetParam();
    EXPECT_EQ(gi::records_differ(c.a, c.b), c.differ);
    EXPECT_EQ(gi::records_differ(c.b, c.a), c.differ);
}

// Absent and empty texts count as different, and so do "a" and "A" as row ids. In key_not_compared
// the keys "k" and "other" differ and the answer is still false: pairing records by key is left to
// the caller.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsDiffer,
    ::testing::Values(
        DifferCase{"equal", make_recipient("k", "1", "u", "i"), make_recipient("k", "1", "u", "i"),
                   false},
        DifferCase{"both_absent", make_recipient("k", "1"), make_recipient("k", "1"), false},
        DifferCase{"row_id", make_recipient("k", "1"), make_recipient("k", "2"), true},
        DifferCase{"row_id_case", make_recipient("k", "a"), make_recipient("k", "A"), true},
        DifferCase{"username_absent_vs_empty", make_recipient("k", "1", std::nullopt),
                   make_recipient("k", "1", ""), true},
        DifferCase{"username_text", make_recipient("k", "1", "v1"), make_recipient("k", "1", "v2"),
                   true},
        DifferCase{"user_id_absent_vs_empty", make_recipient("k", "1", "u", std::nullopt),
                   make_recipient("k", "1", "u", ""), true},
        DifferCase{"user_id_text", make_recipient("k", "1", "u", "1"),
                   make_recipient("k", "1", "u", "2"), true},
        DifferCase{"key_not_compared", make_recipient("k", "1"), make_recipient("other", "1"),
                   false},
        DifferCase{"other_fields_not_compared", make_recipient("k", "1", "u", "i"),
                   with_other_fields(make_recipient("k", "1", "u", "i")), false}),
    ingest_test::CaseName());

// Lists drawn at random for the comparison with the ordered-map reference below.
struct RandomListsCase {
    const char* name;
    int rounds;
    // Inclusive: the test draws each size from 0 up to this number, so empty lists can occur.
    int max_list_size;
    int key_count;       // keys are drawn from this many
    std::string prefix;  // every key starts with it
};

class ComputeChangesAgainstReference : public ::testing::TestWithParam<RandomListsCase> {};

// Against a straightforward ordered-map version of the same rules. Many repeated keys make
// every later-record-wins and once-only case occur often; long common prefixes make the
// ordering look past the first eight bytes; a few keys end in bytes that sort differently
// signed and unsigned; the large lists fill an index far beyond its smallest size.
TEST_P(ComputeChangesAgainstReference, AgreesWithAnOrderedMapVersion) {
    const RandomListsCase& c = GetParam();
    // The fixed seed makes a failing round repeatable with the same build. The lists may differ
    // between toolchains, because the standard leaves open how the distribution maps the engine's
    // numbers and in which order function arguments that draw are evaluated.
    std::mt19937 random(20240611);
    // Gives 0 to n - 1, both included. n must be at least 1, or the distribution's bounds would be
    // reversed.
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // The ending is chosen by key number modulo 8, so a number gets the same ending each time and
    // repeated keys stay repeated. Numbers 4 and 12 both end in 0x7f, number 7 in a NUL byte, and
    // numbers 0 to 3 have no ending.
    const std::vector<std::string> endings{"",     "",     "",     "",
                                           "\x7f", "\x80", "\xff", std::string(1, '\0')};
    // Absent, empty or one byte: equal and different values both come often.
    auto text = [&](char byte) {
        // A draw of 0 is absent; otherwise draw - 1 is the length, so 1 gives an empty text and 2
        // a single byte. The explicit optional is needed because nullopt and a string have no
        // common type for the conditional.
        const int draw = pick(3);
        return draw == 0 ? std::nullopt
                         : std::optional<std::string>(
                               std::string(static_cast<std::size_t>(draw - 1), byte));
    };
    auto texts = [&](char byte) {
        return std::vector<std::string>(static_cast<std::size_t>(pick(2)), std::string(1, byte));
    };
    // Every field of a record is drawn: the three that count, and the ten others that must
    // never make a record changed.
    auto make_list = [&](int size) {
        std::vector<gi::Recipient> list;
        list.reserve(static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) {
            const int key = pick(c.key_count);
            // Two row ids and three possible values for each Discord field leave two records of
            // one key equal in all counted fields about once in 18 pairs, so unchanged keys turn
            // up beside changed ones.
            gi::Recipient r =
                make_recipient(c.prefix + std::to_string(key) +
                                   endings[static_cast<std::size_t>(key) % endings.size()],
                               "row" + std::to_string(pick(2)), text('u'), text('i'));
            r.avatar_hash = text('h');
            r.avatar_gh_sha = text('s');
            r.shopify_profile_url = text('p');
            r.purpose = text('q');
            r.purpose_color = text('c');
            r.vision_rx_od = text('d');
            r.vision_rx_os = text('o');
            r.product_names = texts('n');
            r.product_shopify_urls = texts('l');
            list.push_back(std::move(r));
        }
        return list;
    };
    for (int round = 0; round < c.rounds; ++round) {
        const std::vector<gi::Recipient> existing = make_list(pick(c.max_list_size + 1));
        const std::vector<gi::Recipient> incoming = make_list(pick(c.max_list_size + 1));

        // The maps point into existing and incoming, so those lists must not be altered or moved
        // while a round runs. Iterating a std::map of strings goes in unsigned byte order, so the
        // reference lists need no sorting.
        std::map<std::string, const gi::Recipient*> old_index;
        std::map<std::string, const gi::Recipient*> new_index;
        // Assignment through operator[] lets a later record replace an earlier one with the same
        // key; emplace would keep the first and break the rule under test.
        for (const auto& r : existing)
            old_index[r.key] = &r;
        for (const auto& r : incoming)
            new_index[r.key] = &r;
        Keys new_keys;
        Keys changed_keys;
        Keys removed_keys;
        // The index holds a key once however often the list repeats it, so no key can be reported
        // twice.
        for (const auto& [key, r] : new_index) {
            const auto it = old_index.find(key);
            if (it == old_index.end()) {
                new_keys.push_back(key);
            } else if (it->second->row_id != r->row_id ||
                       it->second->discord_username != r->discord_username ||
                       it->second->discord_user_id != r->discord_user_id) {
                changed_keys.push_back(key);
            }
        }
        // Keys found in both lists were settled by the loop above, which leaves only those without
        // an incoming record.
        for (const auto& [key, r] : old_index) {
            if (!new_index.contains(key))
                removed_keys.push_back(key);
        }

        const gi::ChangeSet changes = gi::compute_changes(existing, incoming);
        // ASSERT stops at the first round that disagrees, and the round number tells which one to
        // replay.
        ASSERT_EQ(changes.new_keys, new_keys) << "round " << round;
        ASSERT_EQ(changes.changed_keys, changed_keys) << "round " << round;
        ASSERT_EQ(changes.removed_keys, removed_keys) << "round " << round;
    }
}

// The prefix "recipient-" is ten bytes long, so no two of its keys differ within their first
// eight. With the empty prefix a key can be a single digit. The large case runs only two rounds,
// each with up to 40000 records per list.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ComputeChangesAgainstReference,
    ::testing::Values(RandomListsCase{"short_lists_many_repeats", 50, 80, 60, "key"},
                      RandomListsCase{"long_common_prefix", 30, 200, 150, "recipient-"},
                      RandomListsCase{"empty_prefix", 30, 40, 30, ""},
                      RandomListsCase{"large_lists", 2, 40000, 50000, "login"}),
    ingest_test::CaseName());

}  // namespace
