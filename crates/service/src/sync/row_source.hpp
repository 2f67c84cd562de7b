// Where the rows of a table come from: the locator naming a table, and the source interface.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sync/expected.hpp"
#include "sync/fetch_error.hpp"
#include "sync/source_row.hpp"

namespace service::sync::github_ingest {

// Names one table at a row source; both texts go to the source unchanged, first first.
struct SourceLocator {
    std::string first;
    std::string second;
};

// A table service that hands out rows. Operations are const: calling one never changes the
// source. Every operation yields its value or a FetchError. Only fetch_rows is used by the
// ingest run; the other slots have bodies that succeed with an empty value and touch nothing,
// so a source overrides only what it serves.
//
// Slots, in order:
//   fetch_rows       the rows of the table named by (first, second), owned by the caller
//   lookup_optional  one optional text for (first, second); default: absent
//   first_action     an action on (first, second, name, items); default: plain success
//   lookup_list      a list of texts for (first, second); default: empty
//   second_action    an action on (first, second, name, items); default: plain success
//   lookup_text      one text for (first, second); default: empty
class RowSource {
public:
    RowSource() = default;
    virtual ~RowSource() = default;

    virtual Expected<std::vector<SourceRow>, FetchError> fetch_rows(
        std::string_view first, std::string_view second) const = 0;

    virtual Expected<std::optional<std::string>, FetchError> lookup_optional(
        std::string_view first, std::string_view second) const;

    virtual Expected<void, FetchError> first_action(std::string_view first, std::string_view second,
                                                    std::string_view name,
                                                    std::span<const std::string> items) const;

    virtual Expected<std::vector<std::string>, FetchError> lookup_list(
        std::string_view first, std::string_view second) const;

    virtual Expected<void, FetchError> second_action(std::string_view first,
                                                     std::string_view second, std::string_view name,
                                                     std::span<const std::string> items) const;

    virtual Expected<std::string, FetchError> lookup_text(std::string_view first,
                                                          std::string_view second) const;

protected:
    // Copying and moving only through a concrete source, never by slicing through the base.
    RowSource(const RowSource&) = default;
    RowSource(RowSource&&) = default;
    RowSource& operator=(const RowSource&) = default;
    RowSource& operator=(RowSource&&) = default;
};

}  // namespace service::sync::github_ingest
