// Whitespace by the Unicode White_Space property, on UTF-8 text.
#pragma once

#include <string_view>

namespace service::sync::github_ingest {

// The text without leading and trailing whitespace, as a view into the same bytes.
// Bytes that do not form a whitespace character (invalid UTF-8 included) are never
// removed, so a view of the input is always a valid result and nothing is allocated.
std::string_view trim_whitespace(std::string_view text) noexcept;

// Empty, or whitespace only.
bool is_blank(std::string_view text) noexcept;

}  // namespace service::sync::github_ingest
