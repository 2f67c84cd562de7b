// Quoted-literal form of a text, used by debug texts of failed assertions.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/utf8_lossy.hpp"
#include "test_runner/debug_format.hpp"

namespace test_runner {

namespace {

void add_hex_escape(std::string& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[byte >> 4];
    out += hex[byte & 0xf];
}

}  // namespace

std::string quoted_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // A character beyond ASCII stays as it is; a byte of no valid
            // sequence is escaped, so that it does not become a U+FFFD like
            // any other when the output is decoded.
            const std::size_t length = utf8_sequence_length(text, i);
            if (length == 0) {
                add_hex_escape(out, byte);
                ++i;
            } else {
                out += text.substr(i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f)
                    add_hex_escape(out, byte);
                else
                    out += c;
        }
        ++i;
    }
    out += '"';
    return out;
}

}  // namespace test_runner
