// The recipient record that the row mapping builds from one row.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace service::sync::github_ingest {

// Records built by map_rows always have a non-empty key and a purpose_color; records that
// callers hand in as already known need not.
struct Recipient {
    std::string row_id;
    std::optional<std::string> discord_username;
    std::optional<std::string> discord_user_id;
    std::optional<std::string> avatar_hash;
    std::optional<std::string> avatar_gh_sha;
    std::string key;
    std::optional<std::string> shopify_profile_url;
    std::optional<std::string> purpose;
    std::optional<std::string> purpose_color;
    std::optional<std::string> vision_rx_od;
    std::optional<std::string> vision_rx_os;
    std::vector<std::string> product_names;
    std::vector<std::string> product_shopify_urls;
};

}  // namespace service::sync::github_ingest
