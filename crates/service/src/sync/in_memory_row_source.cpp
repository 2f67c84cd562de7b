// In-memory row source: registration and fetch.
#include "sync/in_memory_row_source.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service::sync::github_ingest {

// The LocatorKey overload forwards here, so a stored key and a pair of views with equal texts hash
// alike, as lookup by views requires.
std::size_t LocatorKeyHash::operator()(
    std::pair<std::string_view, std::string_view> key) const noexcept {
    const std::hash<std::string_view> hash;
    std::size_t seed = hash(key.first);
    // The 64-bit golden-ratio mix: the shifts make the combination order-dependent.
    seed ^= hash(key.second) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

InMemoryRowSource InMemoryRowSource::with_rows(std::string_view first, std::string_view second,
                                               std::vector<SourceRow> rows) && {
    // An empty list is registered too, so fetching it later succeeds with no rows instead of
    // giving NotFound.
    rows_by_locator.insert_or_assign(LocatorKey(first, second), std::move(rows));
    return std::move(*this);
}

InMemoryRowSource InMemoryRowSource::with_rows(std::string_view first, std::string_view second,
                                               std::vector<SourceRow> rows) const& {
    InMemoryRowSource copy(*this);
    // The move selects the rvalue overload, which changes only the copy; called on the plain
    // lvalue, this overload would call itself without end.
    return std::move(copy).with_rows(first, second, std::move(rows));
}

Expected<std::vector<SourceRow>, FetchError> InMemoryRowSource::fetch_rows(
    std::string_view first, std::string_view second) const {
    // Searching with views works because hash and equality are both transparent.
    const auto found = rows_by_locator.find(std::pair(first, second));
    if (found == rows_by_locator.end())
        return unexpected(FetchError::not_found());
    return found->second;
}

}  // namespace service::sync::github_ingest
