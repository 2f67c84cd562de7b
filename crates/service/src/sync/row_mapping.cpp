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

// Lookups in std::unordered_map<std::string, ...> take a std::string; keeping the names as
// strings built once avoids building (and, past the small-string size, allocating) a key
// for every lookup of every row.
struct ColumnNames {
    std::string github_profile_url{"github_profile_url"};
    std::string title{"Title"};
    std::string discord_username{"discord_username"};
    std::string discord_user_id{"discord_user_id"};
    std::string avatar_hash{"avatar_hash"};
    std::string avatar_gh_sha{"avatar_gh_sha"};
    std::string shopify_profile_url{"Shopify Profile URL"};
    std::string purpose{"Purpose"};
    std::string purpose_color{"Purpose_color"};
    std::string vision_rx_od{"Vision Rx - OD"};
    std::string vision_rx_os{"Vision Rx - OS"};
    std::string product_names{"product_names"};
    std::string product_shopify_urls{"product_shopify_urls"};
};

const ColumnNames& column_names() {
    static const ColumnNames names;
    return names;
}

const std::string* find_column(const SourceRow& row, const std::string& name) {
    const auto it = row.columns.find(name);
    return it == row.columns.end() ? nullptr : &it->second;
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

std::string title_key(const SourceRow& row, const std::string& title_column,
                      std::vector<IngestWarning>& warnings) {
    if (const std::string* title = find_column(row, title_column)) {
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
    return title_key(row, column_names().title, warnings);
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
    const ColumnNames& names = column_names();
    std::vector<Recipient> recipients;
    std::vector<IngestWarning> warnings;
    recipients.reserve(rows.size());

    for (const SourceRow& row : rows) {
        std::string key;
        if (const std::string* url = find_column(row, names.github_profile_url)) {
            key = key_from_profile_url(*url);
        }
        if (key.empty())
            key = title_key(row, names.title, warnings);
        if (key.empty())
            continue;

        const std::string* purpose_color = find_column(row, names.purpose_color);
        recipients.push_back(Recipient{
            .row_id = row.id,
            .discord_username = copy_if_present(find_column(row, names.discord_username)),
            .discord_user_id = copy_if_present(find_column(row, names.discord_user_id)),
            .avatar_hash = copy_if_present(find_column(row, names.avatar_hash)),
            .avatar_gh_sha = copy_if_present(find_column(row, names.avatar_gh_sha)),
            .key = std::move(key),
            .shopify_profile_url = copy_if_not_blank(find_column(row, names.shopify_profile_url)),
            .purpose = copy_if_not_blank(find_column(row, names.purpose)),
            .purpose_color = std::string(purpose_color ? purpose_color_hex(*purpose_color)
                                                       : DEFAULT_PURPOSE_COLOR),
            .vision_rx_od = copy_if_not_blank(find_column(row, names.vision_rx_od)),
            .vision_rx_os = copy_if_not_blank(find_column(row, names.vision_rx_os)),
            .product_names = split_list(view_of(find_column(row, names.product_names))),
            .product_shopify_urls =
                split_list(view_of(find_column(row, names.product_shopify_urls))),
        });
    }
    return {std::move(recipients), std::move(warnings)};
}

}  // namespace service::sync::github_ingest
