// UTF-8 validity and lossy decoding for the fuzz targets' expectations,
// written from the well-formed byte sequences table of the Unicode standard
// (chapter 3) and its practice of one U+FFFD per maximal subpart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fuzz {

struct Utf8Step {
    std::size_t length = 0;  // bytes of the character, or of the maximal subpart
    bool valid = false;
};

// The character at the front of a non-empty text.
inline Utf8Step utf8_step(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return {1, true};
    std::size_t trail = 0;
    unsigned first_low = 0x80;
    unsigned first_high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        trail = 1;
    } else if (lead == 0xe0) {
        trail = 2;
        first_low = 0xa0;
    } else if ((lead >= 0xe1 && lead <= 0xec) || lead == 0xee || lead == 0xef) {
        trail = 2;
    } else if (lead == 0xed) {
        trail = 2;
        first_high = 0x9f;
    } else if (lead == 0xf0) {
        trail = 3;
        first_low = 0x90;
    } else if (lead >= 0xf1 && lead <= 0xf3) {
        trail = 3;
    } else if (lead == 0xf4) {
        trail = 3;
        first_high = 0x8f;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i <= trail; ++i) {
        if (i >= text.size())
            return {i, false};
        const auto byte = static_cast<unsigned char>(text[i]);
        const unsigned low = i == 1 ? first_low : 0x80;
        const unsigned high = i == 1 ? first_high : 0xbf;
        if (byte < low || byte > high)
            return {i, false};
    }
    return {trail + 1, true};
}

inline bool valid_utf8(std::string_view text) {
    while (!text.empty()) {
        const Utf8Step step = utf8_step(text);
        if (!step.valid)
            return false;
        text.remove_prefix(step.length);
    }
    return true;
}

inline std::string lossy_utf8(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const Utf8Step step = utf8_step(text);
        out += step.valid ? std::string(text.substr(0, step.length)) : "\xef\xbf\xbd";
        text.remove_prefix(step.length);
    }
    return out;
}

}  // namespace fuzz
