// SipHash with a configurable number of rounds.
#include "core/siphash.hpp"

namespace test_runner {

namespace {

// Packs bytes into little-endian 64-bit blocks, mixes each into a four-word state seeded from the
// two keys, and folds that state into one 64-bit hash. Leftover bytes wait in tail_ between
// writes, so how the input is split does not change the result. Finishing works on copies of the
// state, so a hasher can still be written to afterwards.
constexpr std::uint64_t rotl(std::uint64_t x, int b) {
    return (x << b) | (x >> (64 - b));
}

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
}

}  // namespace

SipHasher::SipHasher(int compression_rounds, int finalization_rounds, std::uint64_t key0,
                     std::uint64_t key1)
    : c_rounds_(compression_rounds),
      d_rounds_(finalization_rounds),
      v0_(key0 ^ 0x736f6d6570736575ULL),
      v1_(key1 ^ 0x646f72616e646f6dULL),
      v2_(key0 ^ 0x6c7967656e657261ULL),
      v3_(key1 ^ 0x7465646279746573ULL) {}

void SipHasher::compress(std::uint64_t block) {
    v3_ ^= block;
    for (int i = 0; i < c_rounds_; ++i)
        sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= block;
}

void SipHasher::write(std::string_view bytes) {
    for (const char c : bytes) {
        // Going through unsigned char matters: a negative char would sign-extend and set every
        // higher bit of tail_.
        tail_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << (8 * tail_len_);
        if (++tail_len_ == 8) {
            compress(tail_);
            tail_ = 0;
            tail_len_ = 0;
        }
    }
    length_ += bytes.size();
}

void SipHasher::write_u64(std::uint64_t value) {
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    write(std::string_view(bytes, 8));
}

std::uint64_t SipHasher::finish() const {
    std::uint64_t v0 = v0_;
    std::uint64_t v1 = v1_;
    std::uint64_t v2 = v2_;
    std::uint64_t v3 = v3_;
    // At most seven bytes wait in tail_, so the top byte is free for the length modulo 256: "abc"
    // gives 0x0300000000636261.
    const std::uint64_t block = tail_ | ((length_ & 0xff) << 56);
    v3 ^= block;
    for (int i = 0; i < c_rounds_; ++i)
        sip_round(v0, v1, v2, v3);
    v0 ^= block;
    v2 ^= 0xff;
    for (int i = 0; i < d_rounds_; ++i)
        sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

SipHasher sip13() {
    return SipHasher(1, 3);
}

}  // namespace test_runner
