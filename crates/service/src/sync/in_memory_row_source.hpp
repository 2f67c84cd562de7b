// A row source holding its rows in memory, registered under locator pairs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sync/expected.hpp"
#include "sync/fetch_error.hpp"
#include "sync/row_source.hpp"
#include "sync/source_row.hpp"

namespace service::sync::github_ingest {

// The (first, second) texts a list of rows is registered under.
using LocatorKey = std::pair<std::string, std::string>;

// Hashes both texts and mixes them position-dependently, so (a, b) and (b, a) land apart.
// Transparent: a fetch looks up a pair of views without copying the texts.
struct LocatorKeyHash {
    using is_transparent = void;
    std::size_t operator()(const LocatorKey& key) const noexcept {
        return (*this)(std::pair<std::string_view, std::string_view>(key.first, key.second));
    }
    std::size_t operator()(std::pair<std::string_view, std::string_view> key) const noexcept;
};

struct LocatorKeyEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
        return std::string_view(a.first) == std::string_view(b.first) &&
               std::string_view(a.second) == std::string_view(b.second);
    }
};

// Serves the rows registered under a locator; the other slots keep the interface's
// defaults. Never fails other than with NotFound.
class InMemoryRowSource final : public RowSource {
public:
    InMemoryRowSource() = default;

    // Registers the rows under (first, second), replacing any list registered there before,
    // and gives the source back so that registrations chain:
    //   auto source = InMemoryRowSource{}.with_rows("p", "v", rows).with_rows("q", "w", {});
    // The source is taken by value: an lvalue source is copied and stays as it was.
    InMemoryRowSource with_rows(std::string_view first, std::string_view second,
                                std::vector<SourceRow> rows) &&;
    InMemoryRowSource with_rows(std::string_view first, std::string_view second,
                                std::vector<SourceRow> rows) const&;

    // A deep copy of the rows registered under (first, second), or NotFound.
    Expected<std::vector<SourceRow>, FetchError> fetch_rows(std::string_view first,
                                                            std::string_view second) const override;

    std::unordered_map<LocatorKey, std::vector<SourceRow>, LocatorKeyHash, LocatorKeyEqual>
        rows_by_locator;
};

}  // namespace service::sync::github_ingest
