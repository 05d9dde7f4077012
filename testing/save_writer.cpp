/*
 * Lays out a save image in a zeroed buffer of its full size, then applies the forced length and
 * last the checksum, which depends on all the bytes after it.
 */
#include "testing/save_writer.hpp"

#include <span>

#include "zvk_formats/name_hash.hpp"

namespace zvk_testing::save {
namespace {

// Little-endian, over four bytes that must already exist.
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::uint32_t checksum(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 4) return 0;
    return zvk_formats::flow::name_hash_seed(std::span(bytes).subspan(4), 0x9CA1F2CA);
}

std::vector<std::uint8_t> write(const Spec& spec) {
    const std::size_t stride = 8 + static_cast<std::size_t>(spec.data_size);
    // Four slots of 16 data bytes give 20 + 4 × 24 = 116.
    std::vector<std::uint8_t> out(20 + spec.slots.size() * stride, 0);
    put_u32(out, 4, spec.count.value_or(static_cast<std::uint32_t>(spec.slots.size())));
    put_u32(out, 8, spec.skipped);
    put_u32(out, 12, spec.declared_size.value_or(spec.data_size));
    put_u32(out, 16, spec.last_used);
    for (std::size_t i = 0; i < spec.slots.size(); ++i) {
        const Slot& s = spec.slots[i];
        const std::size_t at = 20 + i * stride;
        const std::uint8_t header[8] = {s.used ? std::uint8_t{1} : std::uint8_t{0}, s.cards, s.house, s.house_place,
                                        s.house_cup, s.world_cup, s.world_cup_place, s.spare};
        for (std::size_t b = 0; b < 8; ++b) out[at + b] = header[b];
        // Wraps at 256; slot 1 starts at 31, slot 9 at 279 - 256 = 23.
        for (std::size_t b = 0; b < spec.data_size; ++b) out[at + 8 + b] = static_cast<std::uint8_t>(i * 31 + b);
    }
    // Resized before the checksum, so a cut or padded save still carries a matching one unless
    // damage is asked for. Below four bytes there is no room for it.
    if (spec.length) out.resize(*spec.length, 0);
    if (out.size() >= 4) put_u32(out, 0, checksum(out) ^ (spec.damaged_checksum ? 1u : 0u));
    return out;
}

}  // namespace zvk_testing::save
