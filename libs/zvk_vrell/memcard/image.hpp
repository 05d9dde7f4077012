#pragma once
// The save image: a header and four slots, each a summary and packed copies
// of the saved data-store entries. Every slot offset is formed in 64 bits: a
// slot number or slot size from a script or a loaded save that puts a slot
// outside the image leaves the image alone.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zvk_vrell/frontend/datastore.hpp"
#include "zvk_vrell/memory.hpp"

namespace zvk_vrell::memcard {

using Entries = std::vector<frontend::Entry>;

// The entries a save holds, in order (one is listed twice).
extern const std::array<std::uint32_t, 38> kSavedEntries;

inline constexpr std::uint32_t kCurrentSlot = 0xB2A0CFB4;
inline constexpr std::uint32_t kSlotCount = 4;
inline constexpr std::uint32_t kChecksumSeed = 0x9CA1F2CA;
inline constexpr std::size_t kHeader = 20;

// Over bytes 4 to the end; 0 for an image shorter than 4 bytes.
std::uint32_t checksum(std::span<const std::uint8_t> image);
// A u32 of the header, 0 where the image ends before it.
std::uint32_t header_word(std::span<const std::uint8_t> image, std::size_t offset);

struct NewBuffer {
    std::vector<std::uint8_t> image;
    std::optional<std::uint32_t> missing;  // the first listed entry that was not there
};

NewBuffer new_buffer(const Entries& entries, const memory::Memory& memory);
// Packs the slot that entry kCurrentSlot names.
void pack(std::vector<std::uint8_t>& image, const Entries& entries, const memory::Memory& memory);
// Writes each slot's summary to its "Autosave_Summary_" entries; the current slot.
std::uint32_t summaries(std::span<const std::uint8_t> image, const Entries& entries, memory::Memory& memory);
// 0 when loaded, 1 when the slot is empty or outside the image.
std::uint32_t activate(std::span<const std::uint8_t> image, Entries& entries, memory::Memory& memory,
                       std::uint32_t slot);
void delete_slot(std::vector<std::uint8_t>& image, const Entries& entries, memory::Memory& memory,
                 std::uint32_t slot);

}  // namespace zvk_vrell::memcard
