#include "core/siphash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_runner {
namespace {

std::string bytes_upto(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(i);
    return s;
}

// The reference vectors of SipHash-2-4, key 00 01 .. 0f, message 00 01 .. n-1.
TEST(SipHash, MatchesPublishedSipHash24Vectors) {
    const std::uint64_t k0 = 0x0706050403020100ULL;
    const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
    const std::vector<std::pair<int, std::uint64_t>> vectors = {
        {0, 0x726fdb47dd0e0e31ULL},
        {15, 0xa129ca6149be45e5ULL},
    };
    for (const auto& [length, expected] : vectors) {
        SipHasher hasher(2, 4, k0, k1);
        hasher.write(bytes_upto(length));
        EXPECT_EQ(hasher.finish(), expected) << length;
    }
}

// SipHash-1-3 with zero keys is also the hash of byte strings of Python 3.11 and
// later when PYTHONHASHSEED=0; these were computed there with
//   PYTHONHASHSEED=0 python3 -c 'print(hash(b"abc") & (2**64 - 1))'
TEST(SipHash, MatchesIndependentSipHash13Values) {
    const std::vector<std::pair<std::string, std::uint64_t>> vectors = {
        {"a", 0x407448d2b89b1813ULL},
        {"abc", 0xc03bc3a0042630f2ULL},
        {"github_ingest", 0x5c9eccef42e7f971ULL},
        {bytes_upto(15), 0xf30eb725bb91c9eaULL},
        {bytes_upto(8), 0xead411e67ebe2eeaULL},
        {std::string(100, 'x'), 0x12de6d6e12e5750cULL},
    };
    for (const auto& [input, expected] : vectors) {
        SipHasher hasher = sip13();
        hasher.write(input);
        EXPECT_EQ(hasher.finish(), expected) << input;
    }
}

TEST(SipHash, PiecewiseWritesEqualOneWrite) {
    const std::string text = "the quick brown fox jumps over the lazy dog";
    SipHasher whole = sip13();
    whole.write(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SipHasher pieces = sip13();
        pieces.write(text.substr(0, cut));
        pieces.write(text.substr(cut));
        EXPECT_EQ(pieces.finish(), whole.finish()) << cut;
    }
}

}  // namespace
}  // namespace test_runner
