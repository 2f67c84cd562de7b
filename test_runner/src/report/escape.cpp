// Escaping of texts for the JSON and JUnit reports.
#include "report/escape.hpp"

#include <cstddef>
#include <utility>

#include "core/utf8_lossy.hpp"

namespace test_runner {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// "\u" and four lowercase hex digits.
void append_u_escape(std::string& out, unsigned code) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += HEX_DIGITS[(code >> shift) & 0xfu];
    }
}

std::string valid_utf8(std::string_view bytes) {
    return is_valid_utf8(bytes) ? std::string(bytes) : decode_utf8_lossy(bytes);
}

// Calls on_forbidden(code) for each character that XML 1.0 does not allow and
// on_other(byte) for every other byte of valid UTF-8 text. The decoder never
// lets a surrogate through, so the forbidden characters are the C0 controls
// other than tab, line feed and carriage return, U+FFFE and U+FFFF. 0xEF is
// always a lead byte in valid UTF-8, so the byte test below cannot match in
// the middle of a character.
template <class Forbidden, class Other>
void for_each_xml_piece(std::string_view text, Forbidden on_forbidden, Other on_other) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            on_forbidden(byte);
        } else if (byte == 0xef && text.substr(i, 3) == "\xef\xbf\xbe") {
            on_forbidden(0xfffeu);
            i += 2;
        } else if (byte == 0xef && text.substr(i, 3) == "\xef\xbf\xbf") {
            on_forbidden(0xffffu);
            i += 2;
        } else {
            on_other(text[i]);
        }
    }
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(text, start);
    text = std::move(out);
}

// The JSON escapes of text that is valid UTF-8.
void append_json_of_valid(std::string& out, std::string_view text) {
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case 0x08:
                out += "\\b";
                break;
            case 0x09:
                out += "\\t";
                break;
            case 0x0a:
                out += "\\n";
                break;
            case 0x0c:
                out += "\\f";
                break;
            case 0x0d:
                out += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    append_u_escape(out, byte);
                } else {
                    out += ch;
                }
        }
    }
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view text) {
    // Valid text, the usual case, is escaped where it lies, without a copy.
    if (is_valid_utf8(text)) {
        append_json_of_valid(out, text);
    } else {
        append_json_of_valid(out, decode_utf8_lossy(text));
    }
}

std::string json_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_json_escaped(out, text);
    return out;
}

namespace {

// Element text and attribute values escape the same markup; an attribute also
// keeps its quote, tabs and line breaks, which a reader would otherwise
// normalise to spaces.
std::string xml_escaped(std::string_view text, bool attribute) {
    std::string out;
    out.reserve(text.size());
    for_each_xml_piece(
        valid_utf8(text), [&](unsigned code) { append_u_escape(out, code); },
        [&](char ch) {
            switch (ch) {
                case '&':
                    out += "&amp;";
                    return;
                case '<':
                    out += "&lt;";
                    return;
                case '>':
                    out += "&gt;";
                    return;
                case '\r':
                    out += "&#xD;";
                    return;
                case '"':
                    out += attribute ? "&quot;" : "\"";
                    return;
                case '\t':
                    out += attribute ? "&#x9;" : "\t";
                    return;
                case '\n':
                    out += attribute ? "&#xA;" : "\n";
                    return;
                default:
                    out += ch;
            }
        });
    return out;
}

}  // namespace

std::string xml_escape_attribute(std::string_view text) {
    return xml_escaped(text, true);
}

std::string xml_escape_text(std::string_view text) {
    return xml_escaped(text, false);
}

std::string cdata_text(std::string_view output) {
    std::string text;
    text.reserve(output.size());
    for_each_xml_piece(
        valid_utf8(output), [&](unsigned code) { append_u_escape(text, code); },
        [&](char ch) { text += ch; });

    // Line ends leave the sections as character references, so that readers
    // keep them as they were (a raw CR would be read as LF). An empty section
    // between two line ends is left out; the first and the last are always
    // written. Cutting the sections by position, rather than deleting every
    // "<![CDATA[]]>" from the text, keeps output that itself holds "<![CDATA[".
    std::string out;
    out.reserve(text.size() + 24);
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t line_end = text.find_first_of("\r\n", start);
        const bool last = line_end == std::string::npos;
        const std::string_view section =
            std::string_view(text).substr(start, last ? std::string::npos : line_end - start);
        if (first || last || !section.empty()) {
            std::string piece(section);
            replace_all(piece, "]]>", "]]]]><![CDATA[>");
            replace_all(piece, "<?", "<]]><![CDATA[?");
            out += "<![CDATA[";
            out += piece;
            out += "]]>";
        }
        if (last)
            break;
        out += text[line_end] == '\n' ? "&#xA;" : "&#xD;";
        start = line_end + 1;
    }
    return out;
}

}  // namespace test_runner
