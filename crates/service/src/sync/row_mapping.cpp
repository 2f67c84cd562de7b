// Row mapping: key derivation and the per-column cleaning rules.
#include "sync/row_mapping.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sync/purpose_palette.hpp"
#include "sync/unicode_whitespace.hpp"

namespace service::sync::github_ingest {
namespace {

// The columns that the mapping reads, found in one walk over the row's map: comparing the
// few names a row has with the thirteen known ones by length and bytes costs less than
// hashing thirteen names per row for lookups, and touches each node once.
struct RowColumns {
    const std::string* github_profile_url = nullptr;
    const std::string* title = nullptr;
    const std::string* discord_username = nullptr;
    const std::string* discord_user_id = nullptr;
    const std::string* avatar_hash = nullptr;
    const std::string* avatar_gh_sha = nullptr;
    const std::string* shopify_profile_url = nullptr;
    const std::string* purpose = nullptr;
    const std::string* purpose_color = nullptr;
    const std::string* vision_rx_od = nullptr;
    const std::string* vision_rx_os = nullptr;
    const std::string* product_names = nullptr;
    const std::string* product_shopify_urls = nullptr;
};

using ColumnSlot = const std::string* RowColumns::*;

struct KnownColumn {
    std::string_view name;
    ColumnSlot slot;
};

constexpr KnownColumn KNOWN_COLUMNS[] = {
    {"github_profile_url", &RowColumns::github_profile_url},
    {"Title", &RowColumns::title},
    {"discord_username", &RowColumns::discord_username},
    {"discord_user_id", &RowColumns::discord_user_id},
    {"avatar_hash", &RowColumns::avatar_hash},
    {"avatar_gh_sha", &RowColumns::avatar_gh_sha},
    {"Shopify Profile URL", &RowColumns::shopify_profile_url},
    {"Purpose", &RowColumns::purpose},
    {"Purpose_color", &RowColumns::purpose_color},
    {"Vision Rx - OD", &RowColumns::vision_rx_od},
    {"Vision Rx - OS", &RowColumns::vision_rx_os},
    {"product_names", &RowColumns::product_names},
    {"product_shopify_urls", &RowColumns::product_shopify_urls},
};

// The slot of RowColumns that a column name fills, or null for a column the mapping ignores.
ColumnSlot slot_of(std::string_view name) noexcept {
    for (const KnownColumn& known : KNOWN_COLUMNS) {
        if (known.name == name)
            return known.slot;
    }
    return nullptr;
}

RowColumns columns_of(const SourceRow& row) noexcept {
    RowColumns found;
    for (const auto& [name, value] : row.columns) {
        if (const auto slot = slot_of(name))
            found.*slot = &value;
    }
    return found;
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
    if (url.empty() || marker == url.end())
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

std::optional<std::string> copy_if_present(const std::string* value) {
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<std::string> copy_if_not_blank(const std::string* value) {
    return (value && !is_blank(*value)) ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<std::string_view> view_of(const std::string* value) {
    return value ? std::optional<std::string_view>(*value) : std::nullopt;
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
    std::vector<Recipient> recipients;
    std::vector<IngestWarning> warnings;
    recipients.reserve(rows.size());

    for (const SourceRow& row : rows) {
        const RowColumns columns = columns_of(row);
        std::string key;
        if (columns.github_profile_url != nullptr)
            key = key_from_profile_url(*columns.github_profile_url);
        if (key.empty())
            key = title_key(row, columns.title, warnings);
        if (key.empty())
            continue;

        recipients.push_back(Recipient{
            .row_id = row.id,
            .discord_username = copy_if_present(columns.discord_username),
            .discord_user_id = copy_if_present(columns.discord_user_id),
            .avatar_hash = copy_if_present(columns.avatar_hash),
            .avatar_gh_sha = copy_if_present(columns.avatar_gh_sha),
            .key = std::move(key),
            .shopify_profile_url = copy_if_not_blank(columns.shopify_profile_url),
            .purpose = copy_if_not_blank(columns.purpose),
            .purpose_color = std::string(columns.purpose_color != nullptr
                                             ? purpose_color_hex(*columns.purpose_color)
                                             : DEFAULT_PURPOSE_COLOR),
            .vision_rx_od = copy_if_not_blank(columns.vision_rx_od),
            .vision_rx_os = copy_if_not_blank(columns.vision_rx_os),
            .product_names = split_list(view_of(columns.product_names)),
            .product_shopify_urls = split_list(view_of(columns.product_shopify_urls)),
        });
    }
    return {std::move(recipients), std::move(warnings)};
}

}  // namespace service::sync::github_ingest
