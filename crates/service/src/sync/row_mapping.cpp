// Row mapping: key derivation and the per-column cleaning rules.
#include "sync/row_mapping.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sync/purpose_palette.hpp"
#include "sync/unicode_whitespace.hpp"

namespace service::sync::github_ingest {
namespace {

// The columns that the mapping reads, in the order of KNOWN_COLUMNS.
enum class Column : unsigned char {
    github_profile_url,
    title,
    discord_username,
    discord_user_id,
    avatar_hash,
    avatar_gh_sha,
    shopify_profile_url,
    purpose,
    purpose_color,
    vision_rx_od,
    vision_rx_os,
    product_names,
    product_shopify_urls,
};

constexpr std::array<std::string_view, 13> KNOWN_COLUMNS{
    "github_profile_url",   "Title",          "discord_username",    "discord_user_id",
    "avatar_hash",          "avatar_gh_sha",  "Shopify Profile URL", "Purpose",
    "Purpose_color",        "Vision Rx - OD", "Vision Rx - OS",      "product_names",
    "product_shopify_urls",
};
static_assert(static_cast<std::size_t>(Column::product_shopify_urls) + 1 == KNOWN_COLUMNS.size());

// The values of the known columns of one row, null where the row lacks the column. Value
// is std::string for a row whose texts may be moved out, const std::string otherwise.
template <class Value>
struct RowColumns {
    std::array<Value*, KNOWN_COLUMNS.size()> values{};

    Value* operator[](Column column) const noexcept {
        return values[static_cast<std::size_t>(column)];
    }
};

// Found in one walk over the row's map: comparing the few names a row has with the
// thirteen known ones by length and bytes costs less than hashing thirteen names per row
// for lookups, and touches each node once. Row is SourceRow or const SourceRow.
template <class Row>
auto columns_of(Row& row) noexcept {
    using Value = std::conditional_t<std::is_const_v<Row>, const std::string, std::string>;
    RowColumns<Value> found;
    for (auto& [name, value] : row.columns) {
        const auto known = std::find(KNOWN_COLUMNS.begin(), KNOWN_COLUMNS.end(), name);
        if (known != KNOWN_COLUMNS.end())
            found.values[static_cast<std::size_t>(known - KNOWN_COLUMNS.begin())] = &value;
    }
    return found;
}

// A text of a row given up by its caller is moved; one of a borrowed row is copied.
std::string take(const std::string& value) {
    return value;
}
std::string take(std::string& value) noexcept {
    return std::move(value);
}

char ascii_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The key that a profile URL gives, or an empty text when it gives none. Lowercasing keeps
// every byte's position, so the marker test and the segment cut run on the trimmed value
// directly and only the segment that becomes the key is copied and lowercased.
std::string key_from_profile_url(std::string_view raw) {
    std::string_view url = trim_whitespace(raw);
    const auto marker =
        std::search(url.begin(), url.end(), PROFILE_HOST_MARKER.begin(), PROFILE_HOST_MARKER.end(),
                    [](char c, char m) { return ascii_lower(c) == m; });
    if (marker == url.end())
        return {};
    while (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    const std::size_t slash = url.rfind('/');
    if (slash != std::string_view::npos)
        url.remove_prefix(slash + 1);
    std::string key(url);
    std::transform(key.begin(), key.end(), key.begin(), ascii_lower);
    return key;
}

// The Title rule for a row whose Title column (or none) has been found already.
std::string title_key(const SourceRow& row, const std::string* title,
                      std::vector<IngestWarning>& warnings) {
    if (title != nullptr) {
        const std::string_view trimmed = trim_whitespace(*title);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    warnings.push_back(IngestWarning{row.id, std::string(MISSING_KEY_MESSAGE)});
    return {};
}

template <class Value>
std::optional<std::string> take_if_present(Value* value) {
    return value ? std::optional<std::string>(take(*value)) : std::nullopt;
}

template <class Value>
std::optional<std::string> take_if_not_blank(Value* value) {
    return (value && !is_blank(*value)) ? std::optional<std::string>(take(*value)) : std::nullopt;
}

std::optional<std::string_view> view_of(const std::string* value) {
    return value ? std::optional<std::string_view>(*value) : std::nullopt;
}

// Row is SourceRow (texts are moved out) or const SourceRow (texts are copied).
template <class Row>
std::pair<std::vector<Recipient>, std::vector<IngestWarning>> map_each(std::span<Row> rows) {
    std::vector<Recipient> recipients;
    std::vector<IngestWarning> warnings;
    recipients.reserve(rows.size());

    for (Row& row : rows) {
        const auto columns = columns_of(row);
        std::string key;
        if (const auto* url = columns[Column::github_profile_url])
            key = key_from_profile_url(*url);
        if (key.empty())
            key = title_key(row, columns[Column::title], warnings);
        if (key.empty())
            continue;

        recipients.push_back(Recipient{
            .row_id = take(row.id),
            .discord_username = take_if_present(columns[Column::discord_username]),
            .discord_user_id = take_if_present(columns[Column::discord_user_id]),
            .avatar_hash = take_if_present(columns[Column::avatar_hash]),
            .avatar_gh_sha = take_if_present(columns[Column::avatar_gh_sha]),
            .key = std::move(key),
            .shopify_profile_url = take_if_not_blank(columns[Column::shopify_profile_url]),
            .purpose = take_if_not_blank(columns[Column::purpose]),
            .purpose_color = std::string(columns[Column::purpose_color] != nullptr
                                             ? purpose_color_hex(*columns[Column::purpose_color])
                                             : DEFAULT_PURPOSE_COLOR),
            .vision_rx_od = take_if_not_blank(columns[Column::vision_rx_od]),
            .vision_rx_os = take_if_not_blank(columns[Column::vision_rx_os]),
            .product_names = split_list(view_of(columns[Column::product_names])),
            .product_shopify_urls = split_list(view_of(columns[Column::product_shopify_urls])),
        });
    }
    return {std::move(recipients), std::move(warnings)};
}

}  // namespace

std::string key_from_title(const SourceRow& row, std::vector<IngestWarning>& warnings) {
    const auto title = row.columns.find("Title");
    return title_key(row, title == row.columns.end() ? nullptr : &title->second, warnings);
}

std::vector<std::string> split_list(std::optional<std::string_view> value) {
    std::vector<std::string> items;
    if (!value)
        return items;
    std::string_view rest = *value;
    if (const auto commas = std::count(rest.begin(), rest.end(), ','); commas > 0) {
        items.reserve(static_cast<std::size_t>(commas) + 1);
    }
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = trim_whitespace(rest.substr(0, comma));
        if (!item.empty())
            items.emplace_back(item);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return items;
}

std::pair<std::vector<Recipient>, std::vector<IngestWarning>> map_rows(
    std::span<const SourceRow> rows) {
    return map_each(rows);
}

std::pair<std::vector<Recipient>, std::vector<IngestWarning>> map_rows_moving(
    std::span<SourceRow> rows) {
    return map_each(rows);
}

}  // namespace service::sync::github_ingest
