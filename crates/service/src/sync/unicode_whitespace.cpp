// Unicode whitespace recognised directly on UTF-8 bytes.
#include "sync/unicode_whitespace.hpp"

#include <cstddef>
#include <string_view>

namespace service::sync::github_ingest {
namespace {

// Every White_Space character is matched by its exact encoding. Multi-byte ones start with a
// lead byte (never a continuation byte), so a match at either end of a text always sits on
// a character boundary, and stray or truncated sequences simply fail to match.
std::size_t whitespace_length(const unsigned char* p, std::size_t available) noexcept {
    if (available == 0)
        return 0;
    const unsigned char b0 = p[0];
    if ((b0 >= 0x09 && b0 <= 0x0d) || b0 == 0x20)
        return 1;
    if (available >= 2 && b0 == 0xc2) {
        return (p[1] == 0x85 || p[1] == 0xa0) ? 2 : 0;  // U+0085, U+00A0
    }
    if (available < 3)
        return 0;
    const unsigned char b1 = p[1];
    const unsigned char b2 = p[2];
    switch (b0) {
        case 0xe1:  // U+1680
            return (b1 == 0x9a && b2 == 0x80) ? 3 : 0;
        case 0xe2:
            if (b1 == 0x80) {
                // U+2000..U+200A, U+2028, U+2029, U+202F
                return ((b2 >= 0x80 && b2 <= 0x8a) || b2 == 0xa8 || b2 == 0xa9 || b2 == 0xaf) ? 3
                                                                                              : 0;
            }
            return (b1 == 0x81 && b2 == 0x9f) ? 3 : 0;  // U+205F
        case 0xe3:                                      // U+3000
            return (b1 == 0x80 && b2 == 0x80) ? 3 : 0;
        default:
            return 0;
    }
}

const unsigned char* bytes_of(std::string_view text) noexcept {
    return reinterpret_cast<const unsigned char*>(text.data());
}

std::size_t leading_whitespace(std::string_view text) noexcept {
    return whitespace_length(bytes_of(text), text.size());
}

std::size_t trailing_whitespace(std::string_view text) noexcept {
    const unsigned char* p = bytes_of(text);
    const std::size_t n = text.size();
    for (std::size_t len = 1; len <= 3 && len <= n; ++len) {
        if (whitespace_length(p + (n - len), len) == len)
            return len;
    }
    return 0;
}

}  // namespace

std::string_view trim_whitespace(std::string_view text) noexcept {
    while (const std::size_t len = leading_whitespace(text))
        text.remove_prefix(len);
    while (const std::size_t len = trailing_whitespace(text))
        text.remove_suffix(len);
    return text;
}

bool is_blank(std::string_view text) noexcept {
    return trim_whitespace(text).empty();
}

}  // namespace service::sync::github_ingest
