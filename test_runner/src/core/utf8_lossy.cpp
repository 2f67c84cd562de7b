// Decoding captured output for display.
#include "utf8_lossy.hpp"

#include <cstddef>

namespace test_runner {

namespace {

// Length of the valid sequence that starts at i, or 0 when it is invalid; on 0,
// *consumed is the length of the maximal prefix of a valid sequence (at least 1).
std::size_t valid_sequence_at(std::string_view s, std::size_t i, std::size_t* consumed) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = at(i);
    *consumed = 1;
    if (b0 < 0x80)
        return 1;
    std::size_t need = 0;
    // The range allowed for the next continuation byte; some lead bytes narrow it for the second
    // byte only.
    unsigned char lo = 0x80;
    unsigned char hi = 0xbf;
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        need = 1;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        need = 2;
        // A smaller second byte would be an overlong form of a code point below U+0800.
        if (b0 == 0xe0)
            lo = 0xa0;
        // From 0xa0 on, the second byte would encode a surrogate, U+D800 to U+DFFF.
        if (b0 == 0xed)
            hi = 0x9f;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        need = 3;
        if (b0 == 0xf0)
            lo = 0x90;
        // f4 90 would already be U+110000, past the last code point.
        if (b0 == 0xf4)
            hi = 0x8f;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        // Input cut off inside a sequence is invalid, and *consumed keeps the bytes that matched
        // so far.
        if (i + k >= s.size())
            return 0;
        const unsigned char b = at(i + k);
        // The offending byte is not consumed: for e2 82 41, *consumed stays 2, so decoding gives
        // one U+FFFD and then "A".
        if (b < lo || b > hi)
            return 0;
        lo = 0x80;
        hi = 0xbf;
        *consumed = k + 1;
    }
    return need + 1;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t len = valid_sequence_at(bytes, i, &consumed);
        if (len != 0) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += "\xef\xbf\xbd";
            // At least 1, so the loop moves on even past a stray byte.
            i += consumed;
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t consumed = 0;
        const std::size_t len = valid_sequence_at(bytes, i, &consumed);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i) {
    std::size_t consumed = 0;
    return valid_sequence_at(bytes, i, &consumed);
}

std::size_t utf8_character_length(std::string_view bytes, std::size_t i) {
    std::size_t consumed = 0;
    const std::size_t len = valid_sequence_at(bytes, i, &consumed);
    return len != 0 ? len : consumed;
}

}  // namespace test_runner
