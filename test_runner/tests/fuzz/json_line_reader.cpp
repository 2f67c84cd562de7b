// A reader for the JSON report's lines.
#include "json_line_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace fuzz {
namespace {

std::optional<std::uint32_t> hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size())
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        // Most significant digit first: "00e9" gives 0, 0, 14, then 14 * 16 + 9 = 233.
        value = value * 16 + digit;
    }
    return value;
}

// Does not check its argument: decode_json_string has to refuse lone surrogates and join pairs
// first. U+20AC takes the three-byte branch and becomes e2 82 ac.
void append_utf8(std::string& out, std::uint32_t code) {
    const auto put = [&out](std::uint32_t byte) { out += static_cast<char>(byte); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xc0 | (code >> 6));
        put(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        put(0xe0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3f));
        put(0x80 | (code & 0x3f));
    } else {
        put(0xf0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3f));
        put(0x80 | ((code >> 6) & 0x3f));
        put(0x80 | (code & 0x3f));
    }
}

bool is_high_surrogate(std::uint32_t code) {
    return code >= 0xd800 && code <= 0xdbff;
}
bool is_low_surrogate(std::uint32_t code) {
    return code >= 0xdc00 && code <= 0xdfff;
}

// The end of a quoted string that starts at `at` (on its quote): the index of
// the closing quote, or nothing.
std::optional<std::size_t> closing_quote(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i;
    }
    return std::nullopt;
}

bool is_number_token(std::string_view token) {
    const std::size_t dot = token.find('.');
    const std::string_view whole = token.substr(0, dot);
    const auto all_digits = [](std::string_view digits) {
        if (digits.empty())
            return false;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
        }
        return true;
    };
    // "0" and "0.5" pass; "01", ".5", signs and exponents do not.
    if (!all_digits(whole) || (whole.size() > 1 && whole.front() == '0'))
        return false;
    // The fraction goes through the same digit test, so "1." fails on the empty part and "1.2.3"
    // on its second dot.
    return dot == std::string_view::npos || all_digits(token.substr(dot + 1));
}

}  // namespace

std::optional<std::string> decode_json_string(std::string_view inside) {
    std::string out;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const auto byte = static_cast<unsigned char>(inside[i]);
        // Bytes from 0x7f up pass through unchanged; whether they form valid UTF-8 is not checked
        // here.
        if (byte < 0x20 || byte == '"')
            return std::nullopt;
        if (byte != '\\') {
            out += inside[i];
            continue;
        }
        if (++i == inside.size())
            return std::nullopt;
        switch (inside[i]) {
            case '"':
            case '\\':
            case '/':
                out += inside[i];
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto code = hex4(inside, i + 1);
                // A pair starts with its high half, so a low surrogate met here has no partner.
                if (!code || is_low_surrogate(*code))
                    return std::nullopt;
                // Leaves the index on the last hex digit; the loop's own increment moves past it.
                i += 4;
                if (is_high_surrogate(*code)) {
                    if (inside.substr(i + 1, 2) != "\\u")
                        return std::nullopt;
                    const auto low = hex4(inside, i + 3);
                    if (!low || !is_low_surrogate(*low))
                        return std::nullopt;
                    code = 0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00);
                    i += 6;
                }
                append_utf8(out, *code);
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<std::vector<JsonMember>> read_json_line(std::string_view line) {
    if (!line.starts_with("{ ") || !line.ends_with(" }\n"))
        return std::nullopt;
    // The frame takes 2 + 3 characters. In "{ }\n" both ends share the space, so the count wraps
    // and the body becomes "}\n", which the quote test below refuses.
    const std::string_view body = line.substr(2, line.size() - 5);
    std::vector<JsonMember> members;
    std::size_t at = 0;
    while (true) {
        JsonMember member;
        // Also refuses an empty body and a ", " with no member after it.
        if (at >= body.size() || body[at] != '"')
            return std::nullopt;
        const auto key_end = closing_quote(body, at);
        if (!key_end)
            return std::nullopt;
        const auto key = decode_json_string(body.substr(at + 1, *key_end - at - 1));
        if (!key || body.substr(*key_end + 1, 2) != ": ")
            return std::nullopt;
        member.key = *key;
        // Past the closing quote, the colon and the space. This may be the end of the body; the
        // token read below is then empty and is refused.
        at = *key_end + 3;
        if (at < body.size() && body[at] == '"') {
            const auto value_end = closing_quote(body, at);
            if (!value_end)
                return std::nullopt;
            const auto value = decode_json_string(body.substr(at + 1, *value_end - at - 1));
            if (!value)
                return std::nullopt;
            member.value = *value;
            member.is_text = true;
            at = *value_end + 1;
        } else {
            const std::size_t end = std::min(body.find(", ", at), body.size());
            member.value = std::string(body.substr(at, end - at));
            if (member.value != "true" && member.value != "false" && !is_number_token(member.value))
                return std::nullopt;
            at = end;
        }
        members.push_back(std::move(member));
        // The only successful exit. Members stay in line order, and a repeated key is kept as a
        // further member.
        if (at == body.size())
            return members;
        if (body.substr(at, 2) != ", ")
            return std::nullopt;
        at += 2;
    }
}

}  // namespace fuzz
