// Which tests a run or a listing takes, and in which order.
#include "run/selection.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/siphash.hpp"

namespace test_runner {

namespace {

// Narrows and orders tests as pointers into the caller's descriptors, which must outlive the list.
// select_tests filters by name and flags, while keep_shard and shuffle_tests rework such a list in
// place. clears_ignore and as_selected leave the list alone and yield a copy of a descriptor, with
// its ignore flag dropped when asked.
bool matches(std::string_view name, std::string_view filter, bool exact) {
    return exact ? name == filter : name.find(filter) != std::string_view::npos;
}

bool matches_any(std::string_view name, const std::vector<std::string>& filters, bool exact) {
    return std::any_of(filters.begin(), filters.end(),
                       [&](const std::string& filter) { return matches(name, filter, exact); });
}

// The names are fed with their count and each with its length, so that no two
// different lists give the same byte stream.
std::uint64_t hash_of_names(const std::vector<const TestDescriptor*>& tests) {
    SipHasher hasher = sip13();
    hasher.write_u64(tests.size());
    for (const TestDescriptor* test : tests) {
        hasher.write_u64(test->name.size());
        hasher.write(test->name);
    }
    return hasher.finish();
}

std::uint64_t hash_of_pair(std::uint64_t a, std::uint64_t b) {
    SipHasher hasher = sip13();
    hasher.write_u64(a);
    hasher.write_u64(b);
    return hasher.finish();
}

}  // namespace

std::vector<const TestDescriptor*> select_tests(std::span<const TestDescriptor> tests,
                                                const RunOptions& options) {
    std::vector<const TestDescriptor*> selected;
    selected.reserve(tests.size());
    for (const TestDescriptor& test : tests) {
        // matches_any is false for an empty list, so without the first check a run with no filters
        // would select nothing.
        if (!options.filters.empty() && !matches_any(test.name, options.filters, options.exact)) {
            continue;
        }
        if (matches_any(test.name, options.skip, options.exact))
            continue;
        if (options.exclude_should_panic && !test.should_panic.is_no())
            continue;
        if (options.run_ignored == RunIgnored::only && !test.ignore)
            continue;
        selected.push_back(&test);
    }
    return selected;
}

void keep_shard(std::vector<const TestDescriptor*>& tests, Shard shard) {
    std::size_t kept = 0;
    for (std::size_t number = 0; number < tests.size(); ++number) {
        // With total 3 and index 1, numbers 1, 4 and 7 move to places 0, 1 and 2. kept never
        // passes number, so no unread entry is overwritten. The total must not be zero.
        if (number % shard.total == shard.index)
            tests[kept++] = tests[number];
    }
    tests.resize(kept);
}

bool clears_ignore(const RunOptions& options) {
    return options.run_ignored != RunIgnored::no;
}

TestDescriptor as_selected(const TestDescriptor& test, bool ignore_cleared) {
    TestDescriptor seen = test;
    if (ignore_cleared)
        seen.ignore = false;
    return seen;
}

void shuffle_tests(std::vector<const TestDescriptor*>& tests, std::uint64_t seed) {
    // Taken before the first swap, since the hash depends on the order of the names.
    const std::uint64_t names_hash = hash_of_names(tests);
    const std::size_t n = tests.size();
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < n; ++i) {
        state = hash_of_pair(state, names_hash);
        // Draws from the places not yet settled: with n = 5 and i = 2, state % 3 puts j between 2
        // and 4. n - i is at least 1 here.
        const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
        std::swap(tests[i], tests[j]);
    }
}

}  // namespace test_runner
