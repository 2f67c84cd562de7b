// Unicode White_Space for the fuzz targets' expectations: a plain table of the
// 25 characters' UTF-8 forms, matched byte for byte at either end of a text.
// Kept apart from the code under test so that the two can disagree.
#pragma once

#include <array>
#include <string_view>

namespace fuzz {

inline constexpr std::array<std::string_view, 25> WHITE_SPACE = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82",
    "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
    "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
    "\xe3\x80\x80",
};

inline bool starts_with_white_space(std::string_view text) {
    for (const std::string_view space : WHITE_SPACE) {
        if (text.starts_with(space))
            return true;
    }
    return false;
}

inline bool ends_with_white_space(std::string_view text) {
    for (const std::string_view space : WHITE_SPACE) {
        if (text.ends_with(space))
            return true;
    }
    return false;
}

inline std::string_view trim_white_space(std::string_view text) {
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const std::string_view space : WHITE_SPACE) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return text;
}

}  // namespace fuzz
