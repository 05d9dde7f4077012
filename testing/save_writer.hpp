#pragma once
// The old game's memory-card save as the launcher reads it: the checksum,
// the slot count, a field it skips, the slot data size, the last-used
// slot, then each slot's 8-byte header and its data. Fields a test wants
// wrong (count, size, checksum, length) can be forced.

#include <cstdint>
#include <optional>
#include <vector>

namespace zvk_testing::save {

// The header bytes 0 to 7 of one slot.
struct Slot {
    bool used = false;
    std::uint8_t cards = 0;
    std::uint8_t house = 0;
    std::uint8_t house_place = 0;
    std::uint8_t house_cup = 0;
    std::uint8_t world_cup = 0;
    std::uint8_t world_cup_place = 0;
    std::uint8_t spare = 0;
};

struct Spec {
    std::vector<Slot> slots = std::vector<Slot>(4);
    std::uint32_t data_size = 16;  // D: each slot's data after its header
    std::uint32_t last_used = 0;
    std::uint32_t skipped = 0;  // the field at offset 8
    std::optional<std::uint32_t> count{};             // else the number of slots
    std::optional<std::uint32_t> declared_size{};     // else data_size
    bool damaged_checksum = false;                    // the checksum with its low bit flipped
    std::optional<std::size_t> length{};              // cut or zero-padded to this length, after the checksum
};

// 20 + slots × (8 + D) bytes unless `length` says otherwise; each slot's
// data a pattern of its position.
std::vector<std::uint8_t> write(const Spec& spec);

// The checksum the game stores at offset 0: the running CRC-32 of bytes 4
// to the end from 0x9CA1F2CA. Zero for fewer than 4 bytes.
std::uint32_t checksum(const std::vector<std::uint8_t>& bytes);

}  // namespace zvk_testing::save
