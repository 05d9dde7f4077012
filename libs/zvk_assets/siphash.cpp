/*
 * Computes SipHash-1-3, a keyed 64-bit hash, over bytes that may arrive in pieces of any size.
 * Input is gathered into little-endian 64-bit words; whole words are mixed into the four state
 * words at once, and up to seven leftover bytes wait in the tail for the next write. Finishing
 * works on copies, so more can be written afterwards.
 */
#include "zvk_assets/siphash.hpp"

#include <bit>
#include <cstring>

namespace zvk_assets {
namespace {

// memcpy because p may be unaligned.
std::uint64_t load_le(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

void round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
}

// One message word, with c = 1 compression round.
void absorb(std::uint64_t word, std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v3 ^= word;
    round(v0, v1, v2, v3);
    v0 ^= word;
}

}  // namespace

SipHash13::SipHash13(const std::array<std::uint8_t, 16>& key) {
    const std::uint64_t k0 = load_le(key.data());
    const std::uint64_t k1 = load_le(key.data() + 8);
    v0_ = k0 ^ 0x736f6d6570736575ULL;
    v1_ = k1 ^ 0x646f72616e646f6dULL;
    v2_ = k0 ^ 0x6c7967656e657261ULL;
    v3_ = k1 ^ 0x7465646279746573ULL;
}

void SipHash13::compress(std::uint64_t word) { absorb(word, v0_, v1_, v2_, v3_); }

void SipHash13::write(std::span<const std::uint8_t> bytes) {
    length_ += bytes.size();
    std::size_t i = 0;
    // With 3 bytes waiting, the next one is shifted by 24 bits.
    while (tail_bytes_ > 0 && tail_bytes_ < 8 && i < bytes.size()) {
        tail_ |= std::uint64_t{bytes[i++]} << (8 * tail_bytes_++);
    }
    if (tail_bytes_ == 8) {
        compress(tail_);
        tail_ = 0;
        tail_bytes_ = 0;
    }
    // In locals: the state kept in members would be stored and reloaded
    // every word, since the bytes may alias them.
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    for (; i + 8 <= bytes.size(); i += 8) {
        absorb(load_le(bytes.data() + i), v0, v1, v2, v3);
    }
    v0_ = v0;
    v1_ = v1;
    v2_ = v2;
    v3_ = v3;
    // Bytes left here find an empty tail or one this loop began: the first loop stops early only
    // when the tail is full.
    for (; i < bytes.size(); ++i) tail_ |= std::uint64_t{bytes[i]} << (8 * tail_bytes_++);
}

void SipHash13::write_u32(std::uint32_t value) {
    const std::uint8_t b[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                               std::uint8_t(value >> 24)};
    write(b);
}

void SipHash13::write_u64(std::uint64_t value) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[i] = std::uint8_t(value >> (8 * i));
    write(b);
}

std::uint64_t SipHash13::finish() const {
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // The tail fills at most the low 56 bits, so the length modulo 256 fits in the top byte.
    const std::uint64_t last = tail_ | (length_ << 56);
    v3 ^= last;
    round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i) round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace zvk_assets
