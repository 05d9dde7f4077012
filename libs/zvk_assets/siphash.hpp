#pragma once
// SipHash-1-3: one compression round per 8-byte word and three finishing
// rounds, keyed by 128 bits. Fed in pieces, it gives the hash of their
// concatenation.

#include <array>
#include <cstdint>
#include <span>

namespace zvk_assets {

class SipHash13 {
public:
    // The key's first 8 bytes and last 8 bytes, little-endian, are k0 and k1.
    explicit SipHash13(const std::array<std::uint8_t, 16>& key);

    void write(std::span<const std::uint8_t> bytes);
    void write_u32(std::uint32_t value);
    void write_u64(std::uint64_t value);
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t word);

    std::uint64_t v0_, v1_, v2_, v3_;
    std::uint64_t tail_ = 0;  // bytes not yet forming a whole word
    int tail_bytes_ = 0;
    std::uint64_t length_ = 0;
};

}  // namespace zvk_assets
