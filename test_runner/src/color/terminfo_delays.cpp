// Delay markers in terminfo strings.
#include "color/terminfo_delays.hpp"

namespace test_runner {
namespace {

// Copies a capability string while leaving out complete delay markers: at each position the
// marker's length is measured, and the text either jumps past it or gives up one ordinary
// character.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the marker that starts at text's front, or 0.
std::size_t marker_length(std::string_view text) {
    // The size check also makes reading text[2] below valid.
    if (text.size() < 3 || text[0] != '$' || text[1] != '<')
        return 0;
    std::size_t pos = 2;
    if (!is_digit(text[pos]) && text[pos] != '.')
        return 0;
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && is_digit(text[pos]))
            ++pos;
    }
    while (pos < text.size() && (text[pos] == '*' || text[pos] == '/'))
        ++pos;
    if (pos >= text.size() || text[pos] != '>')
        return 0;
    return pos + 1;
}

}  // namespace

std::string remove_delays(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        // For "a$<5>b" the length at position 1 is 4, so copying resumes at 'b' and gives "ab".
        if (std::size_t length = marker_length(text.substr(pos)); length != 0) {
            pos += length;
        } else {
            out.push_back(text[pos]);
            ++pos;
        }
    }
    return out;
}

}  // namespace test_runner
