// Display colours for the colour names of the "Purpose_color" column.
#pragma once

#include <string_view>

namespace service::sync::github_ingest {

inline constexpr std::string_view DEFAULT_PURPOSE_COLOR = "#ffffff";

// "#" and six lowercase hex digits for one of the eight single-select colour names, matched
// exactly (no trimming, no case folding); DEFAULT_PURPOSE_COLOR for any other text. The
// result refers to a constant that lives for the whole program.
std::string_view purpose_color_hex(std::string_view name) noexcept;

}  // namespace service::sync::github_ingest
