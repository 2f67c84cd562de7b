#include "core/utf8_lossy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_runner {
namespace {

TEST(DecodeUtf8Lossy, ReplacesEachInvalidSequence) {
    const std::string r = "\xef\xbf\xbd";
    struct Case {
        std::string input;
        std::string expected;
        bool valid;
    };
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
        EXPECT_EQ(decode_utf8_lossy(c.input), c.expected) << testing::PrintToString(c.input);
        EXPECT_EQ(is_valid_utf8(c.input), c.valid) << testing::PrintToString(c.input);
    }
}

}  // namespace
}  // namespace test_runner
