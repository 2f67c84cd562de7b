/*
 * Checks how bytes that may not be UTF-8 are decoded, validated and measured. Both tests run a
 * table of byte strings, and the second ties the measured length back to the decoder, so the two
 * must agree on where an invalid sequence ends.
 */
#include "core/utf8_lossy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_runner {
namespace {

TEST(DecodeUtf8Lossy, ReplacesEachInvalidSequence) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string r = "\xef\xbf\xbd";
    struct Case {
        std::string input;
        std::string expected;
        // True exactly in the rows whose input decodes to itself.
        bool valid;
    };
    // A cut-off sequence gives one replacement for all its bytes, but a byte that cannot continue
    // the sequence starts anew: after ed only 80 to 9f may follow, so ed a0 80 gives three.
    const std::vector<Case> cases = {
        {"", "", true},
        {"ascii\n", "ascii\n", true},
        {"\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80", true},
        {"a\xffz", "a" + r + "z", false},
        {"\x80", r, false},
        {"\xc3", r, false},      // truncated at the end
        {"\xe2\x80", r, false},  // maximal prefix counts once
        {"\xe2\x80z", r + "z", false},
        {"\xc0\xaf", r + r, false},                  // overlong form: two invalid bytes
        {"\xed\xa0\x80", r + r + r, false},          // surrogate
        {"\xf4\x90\x80\x80", r + r + r + r, false},  // above U+10FFFF
        {"\xf0\x9f\x98", r, false},
        {std::string("\0", 1), std::string("\0", 1), true},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the bytes that a terminal could not show.
        EXPECT_EQ(decode_utf8_lossy(c.input), c.expected) << testing::PrintToString(c.input);
        EXPECT_EQ(is_valid_utf8(c.input), c.valid) << testing::PrintToString(c.input);
    }
}

TEST(Utf8CharacterLength, OfAValidCharacterOrOfWhatOneReplacementStandsFor) {
    struct Case {
        std::string bytes;
        std::size_t at;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {"a", 0, 1},
        {"-\xc3\xa9", 1, 2},
        {"\xe2\x80\x94z", 0, 3},
        {"\xf0\x9f\x98\x80", 0, 4},
        {"\xff\xc3\xa9", 0, 1},
        {"\xe2\x80z", 0, 2},  // the maximal prefix of a valid sequence
        {"\xc3", 0, 1},       // cut off at the end
        {"\xed\xa0\x80", 0, 1},
        {"\x80\x80", 1, 1},
    };
    for (const Case& c : cases) {
        const std::size_t length = utf8_character_length(c.bytes, c.at);
        EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes) << " at " << c.at;
        // What the length covers decodes to one character.
        const std::string one = decode_utf8_lossy(c.bytes.substr(c.at, length));
        // Decoding from the same place to the end must begin with that same character: e2 80 z has
        // length 2, which gives one replacement, and the whole gives the replacement and then z.
        EXPECT_EQ(decode_utf8_lossy(c.bytes.substr(c.at)).substr(0, one.size()), one);
    }
}

}  // namespace
}  // namespace test_runner
