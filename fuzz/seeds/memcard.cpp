/*
 * Runs the memory card code on a test stage to get card images, then alters or shortens copies of
 * the result.
 */
#include <memory>
#include <vector>

#include "fuzz/seeds/seeds.hpp"
#include "testing/memcard_stage.hpp"

namespace zvk_fuzz {

namespace {

namespace mc = zvk_vrell::memcard;

// Writes v with its lowest byte first: 0x01000100 becomes 00 01 00 01. Four bytes must exist from
// at onwards.
void put_u32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<Seed> seeds_memcard() {
    zvk_testing::memcard_stage::CardStage s;
    auto card = std::make_shared<mc::MemoryCard>();
    // The stage shares this card, so its contents can be read through card after a run.
    s.host.memory_card.card = card;
    s.start();
    std::vector<Seed> out;
    out.push_back(seed("empty-slots", s.host.memory_card.image));
    for (std::uint32_t slot : {0u, 2u}) {
        s.fill(static_cast<std::uint8_t>(slot + 5));
        s.set_u32(mc::kCurrentSlot, slot);
        s.native("Memcard_ChangeState", {7});
        (void)s.run();
    }
    out.push_back(seed("two-slots", *card->image));
    std::vector<std::uint8_t> huge = *card->image;
    put_u32(huge, 4, 0xFFFFFFFF);
    put_u32(huge, 12, 0xFFFFFFF8);
    // Computed after the other fields are set, since they are part of the image it is taken from.
    put_u32(huge, 0, mc::checksum(huge));
    out.push_back(seed("huge-slot-size", huge));
    // Slot 0 in use, its records forged: 12 bytes each whose count x size
    // is 65536, 0 in 16 bits.
    std::vector<std::uint8_t> forged = *card->image;
    forged[20] = 1;
    // Record k starts at 28 + 12k, so the twelfth ends at byte 172; a shorter image ends the loop
    // earlier.
    for (std::size_t k = 0; k < 12 && 28 + 12 * k + 12 <= forged.size(); ++k) {
        put_u32(forged, 28 + 12 * k, 0x1000 + static_cast<std::uint32_t>(k));
        put_u32(forged, 28 + 12 * k + 4, 0);
        put_u32(forged, 28 + 12 * k + 8, 0x01000100);
    }
    put_u32(forged, 0, mc::checksum(forged));
    out.push_back(seed("forged-records", forged));
    std::vector<std::uint8_t> short_save(card->image->begin(), card->image->begin() + 40);
    out.push_back(seed("short", short_save));
    return out;
}

}  // namespace zvk_fuzz
