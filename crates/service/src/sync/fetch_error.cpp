// Debug text of a FetchError.
#include "sync/fetch_error.hpp"

#include <string>
#include <string_view>

namespace service::sync::github_ingest {
namespace {

// Same escaping as the quoted literals of failed assertions, so that an ingest error in a
// failure message reads like every other value there.
void append_quoted(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the < 0x20 test
        // below; as unsigned they are copied unchanged, which keeps UTF-8 text readable.
        const auto byte = static_cast<unsigned char>(c);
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
                // Control bytes without a short escape become two hex digits: 0x1b has high half 1
                // and low half 0xb, giving \x1b.
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\x";
                    out += HEX[byte >> 4];
                    out += HEX[byte & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

// Only Transport leaves the switch; the other kinds carry no text and return their bare name.
std::string debug_text(const FetchError& error) {
    switch (error.kind()) {
        case FetchError::Kind::Unauthorized:
            return "Unauthorized";
        case FetchError::Kind::NotFound:
            return "NotFound";
        case FetchError::Kind::Transport:
            break;
    }
    std::string out = "Transport(";
    // The 3 covers both quotes and the closing parenthesis: for "timeout" that is 10 + 7 + 3 = 20
    // characters. Escapes may still make the string grow.
    out.reserve(out.size() + error.text().size() + 3);
    append_quoted(out, error.text());
    out += ')';
    return out;
}

}  // namespace service::sync::github_ingest
