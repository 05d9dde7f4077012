#pragma once
// Tables read out of the old game's 32-bit Windows executable, which is only
// ever read as data: its section table (to turn the old program's addresses
// into file offsets) and the collectible-card table at a fixed address.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::exe {

inline constexpr std::uint32_t kCardTableAddress = 0x5F1988;
inline constexpr std::size_t kCardSlots = 150;
inline constexpr std::uint8_t kCardCount = 104;
inline constexpr std::uint8_t kNoCard = 255;

struct Section {
    std::uint32_t virtual_address = 0;  // relative to the image base
    std::uint32_t raw_size = 0;
    std::uint32_t raw_offset = 0;
    bool operator==(const Section&) const = default;
};

struct Sections {
    std::uint32_t image_base = 0;
    std::vector<Section> sections;  // header order

    // The file offset of a virtual address: through the first section whose
    // raw range holds it. None below the image base or outside every section.
    std::optional<std::uint64_t> offset_of(std::uint32_t address) const;
};

util::Result<Sections> pe_sections(std::span<const std::uint8_t> bytes);

// One byte per slot: a card number 1 to 104, or 255 for an empty slot.
using CardTable = std::array<std::uint8_t, kCardSlots>;

util::Result<CardTable> card_numbers(std::span<const std::uint8_t> bytes);

}  // namespace zvk_formats::exe
