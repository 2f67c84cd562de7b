// A reader for the JSON report's lines, written apart from the writer so that
// the fuzz targets check the escaping against an independent decoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The text of a JSON string's inside (between the quotes): \" \\ \/ \b \f \n
// \r \t and \uXXXX, surrogate pairs included, decoded to UTF-8. Nothing when
// it holds a raw byte below 0x20, a raw quote, a lone backslash, an unknown
// escape, or a surrogate that is not part of a pair.
std::optional<std::string> decode_json_string(std::string_view inside);

struct JsonMember {
    std::string key;
    // Decoded text for a string value; the token as written for any other.
    std::string value;
    bool is_text = false;
};

// The members of one report line in their order. The line must have the
// writer's layout: "{ ", members "\"key\": value" joined by ", ", " }\n".
// Values are strings, unsigned decimal numbers (with an optional fraction),
// true or false. Nothing when the line deviates in any way.
std::optional<std::vector<JsonMember>> read_json_line(std::string_view line);

}  // namespace fuzz
