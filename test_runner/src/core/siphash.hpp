// SipHash with a configurable number of rounds, over 64-bit keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace test_runner {

// An incremental SipHash-c-d hasher: write bytes in any pieces, then finish.
class SipHasher {
public:
    SipHasher(int compression_rounds, int finalization_rounds, std::uint64_t key0 = 0,
              std::uint64_t key1 = 0);

    void write(std::string_view bytes);
    void write_u64(std::uint64_t value);  // eight bytes, little-endian
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t block);

    int c_rounds_;
    int d_rounds_;
    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;    // bytes not yet forming a whole block
    std::size_t tail_len_ = 0;  // how many
    std::uint64_t length_ = 0;  // total bytes written
};

// SipHash-1-3 with both keys zero.
SipHasher sip13();

}  // namespace test_runner
