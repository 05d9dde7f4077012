/*
 * Checks the byte image that holds the saved slots: what packing, deleting and activating do to
 * it, both through the stage's natives and by direct calls on hand-built bytes. The image opens
 * with 20 header bytes, with a checksum at 0, the slot count at 4, each slot's data size d at 12
 * and the slot last packed or deleted at 16. Slot k begins at 20 + k * (8 + d), and after its 8
 * leading bytes come records of 12 bytes plus data padded to 4.
 */
#include "zvk_vrell/memcard/image.hpp"

#include <gtest/gtest.h>

#include "testing/memcard_stage.hpp"
#include "zvk_formats/name_hash.hpp"

namespace {

using zvk_testing::memcard_stage::CardStage;
namespace mc = zvk_vrell::memcard;

constexpr std::uint32_t kCards = 0xA20DAF5D, kHousePosition = 0xE88F0701, kFlagged = 0xACB6E3DD;

// The reflected CRC-32 register started at `seed`, without the final
// inversion: zlib.crc32(b, seed ^ 0xFFFFFFFF) ^ 0xFFFFFFFF.
std::uint32_t crc_register(std::span<const std::uint8_t> bytes, std::uint32_t seed) {
    std::uint32_t c = seed;
    for (std::uint8_t b : bytes) {
        c ^= b;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is folded in only when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c;
}

std::uint32_t u32_at(const std::vector<std::uint8_t>& image, std::size_t at) { return mc::header_word(image, at); }

void put_u32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void write_u8(CardStage& s, std::uint32_t hash, std::uint8_t v) {
    const std::uint8_t b[1] = {v};
    ASSERT_TRUE(s.vm.memory.write(s.host.entry(hash)->address, b));
}

TEST(MemcardImage, PackingASlotFillsItsSummaryRecordsAndChecksum) {
    CardStage s;
    s.start();
    s.fill(3);
    write_u8(s, kHousePosition, 2);
    s.set_u32(mc::kCurrentSlot, 1);
    s.native("Memcard_PrepareSlot");
    const std::vector<std::uint8_t>& image = s.host.memory_card.image;
    // The checksum word cannot cover itself, so the hash runs from byte 4 to the end.
    const std::span<const std::uint8_t> tail(image.data() + 4, image.size() - 4);
    EXPECT_EQ(u32_at(image, 0), zvk_formats::flow::name_hash_seed(tail, 0x9CA1F2CA));
    EXPECT_EQ(u32_at(image, 0), crc_register(tail, 0x9CA1F2CA));
    EXPECT_EQ(u32_at(image, 4), 4u);
    EXPECT_EQ(u32_at(image, 16), 1u);
    const std::uint32_t d = u32_at(image, 12);
    ASSERT_GT(d, 0u);
    EXPECT_EQ(image.size(), 20u + 4 * (8 + d));
    const std::size_t slot = 20 + (8 + d);
    EXPECT_EQ(image[slot], 1);
    EXPECT_EQ(image[slot + 7], 1);
    // The summary byte is one more than the stored position: 2 was written, so 3 is expected, and
    // its name is Third.
    EXPECT_EQ(image[slot + 3], 3);
    EXPECT_EQ(image[slot + 1], s.vm.memory.u8(s.host.entry(kCards)->address).value());
    EXPECT_EQ(u32_at(image, slot + 8), mc::kSavedEntries[0]);
    EXPECT_EQ(image[20], 0);  // slot 0 untouched
    EXPECT_EQ(s.u32(zvk_testing::fe_stage::key("dAutosave_Summary_01_HCards")), image[slot + 1]);
    EXPECT_EQ(s.u32(zvk_testing::fe_stage::key("strAutosave_Summary_01_HousePosition")),
              zvk_formats::flow::name_hash("Third"));
    EXPECT_EQ(s.u32(zvk_testing::fe_stage::key("dAutosave_Summary_01_Counter")), 1u);
    EXPECT_EQ(s.u32(zvk_testing::fe_stage::key("dAutosave_Summary_02_Counter")), 0u);
}

// The summary byte is the value plus one, except that 4 gives 0: 3 is stored as 4 and named Forth,
// 4 as 0 and named Zeroth. 7 becomes 8, which has no name, so the script word is 0.
TEST(MemcardImage, HousePositionFourAndOrdinalsAboveSevenSummariseAsZero) {
    using zvk_formats::flow::name_hash;
    for (const auto& [v, byte, word] :
         {std::tuple{4, 0, name_hash("Zeroth")}, std::tuple{3, 4, name_hash("Forth")}, std::tuple{7, 8, 0u}}) {
        CardStage s;
        s.start();
        write_u8(s, kHousePosition, static_cast<std::uint8_t>(v));
        s.set_u32(mc::kCurrentSlot, 1);
        s.native("Memcard_PrepareSlot");
        EXPECT_EQ(s.host.memory_card.image[20 + 8 + u32_at(s.host.memory_card.image, 12) + 3], byte);
        EXPECT_EQ(s.u32(zvk_testing::fe_stage::key("strAutosave_Summary_01_HousePosition")), word) << v;
    }
}

TEST(MemcardImage, TheFlaggedRecordsFirstByteIsSetOnlyUnderItsRule) {
    for (const std::uint32_t flag : {0x1EC3C028u, 0x1EC3C029u}) {
        CardStage s;
        s.start();
        s.set_u32(0xE32AC34C, flag);
        s.native("Memcard_PrepareSlot");
        const auto& image = s.host.memory_card.image;
        // The records of slot 0 begin after the 20 header bytes and the slot's own 8. The loop has
        // no end test, so it relies on the flagged record being packed there.
        std::size_t at = 28;
        while (u32_at(image, at) != kFlagged) {
            const std::uint32_t count = image[at + 8] | image[at + 9] << 8, size = image[at + 10] | image[at + 11] << 8;
            // A record is 12 bytes plus its data length in 16 bits, rounded up to 4: 1 data byte
            // gives 16 & ~3 = 16, and 5 give 20 & ~3 = 20.
            at += ((count * size & 0xFFFF) + 15) & ~3u;
        }
        EXPECT_EQ(image[at + 12], flag == 0x1EC3C028u ? 1 : 0);
    }
}

TEST(MemcardImage, DeletingASlotClearsItsMarksAndTheChecksum) {
    CardStage s;
    s.start();
    s.fill(1);
    s.set_u32(mc::kCurrentSlot, 2);
    s.native("Memcard_PrepareSlot");
    // Moved away from slot 2 so that the later check shows the deletion itself sets the current
    // slot.
    s.set_u32(mc::kCurrentSlot, 0);
    const std::vector<std::uint8_t> before = s.host.memory_card.image;
    s.native("Memcard_DeleteSlot", {2});
    const std::vector<std::uint8_t>& image = s.host.memory_card.image;
    const std::size_t slot = 20 + 2 * (8 + u32_at(image, 12));
    EXPECT_EQ(image[slot], 0);
    EXPECT_EQ(image[slot + 7], 0);
    EXPECT_EQ(u32_at(image, 16), 2u);
    EXPECT_EQ(u32_at(image, 0), 0u);
    EXPECT_EQ(s.u32(mc::kCurrentSlot), 2u);
    EXPECT_EQ(s.u32(zvk_testing::fe_stage::key("dAutosave_Summary_02_Counter")), 0u);
    // Comparing whole images proves that only the two mark bytes and the checksum change; the
    // slot's records stay in place.
    std::vector<std::uint8_t> expected = before;
    expected[slot] = 0;
    expected[slot + 7] = 0;
    put_u32(expected, 0, 0);
    EXPECT_EQ(image, expected);
}

// With 8 + d a multiple of 4, 0x40000000 * (8 + d) is 0 in 32 bits, so a wrapped offset would land
// on slot 0, and 0x40000001 on slot 1.
TEST(MemcardImage, SlotNumbersWhoseOffsetWrapsIn32BitsAreOutside) {
    for (const std::uint32_t slot : {0x40000000u, 0x40000001u, 0xFFFFFFFFu}) {
        CardStage s;
        s.start();
        s.fill(2);
        // Both slots are packed first, so a deletion that hit either through a wrapped offset
        // would visibly clear its marks.
        s.set_u32(mc::kCurrentSlot, 0);
        s.native("Memcard_PrepareSlot");
        s.set_u32(mc::kCurrentSlot, 1);
        s.native("Memcard_PrepareSlot");
        const std::vector<std::uint8_t> before = s.host.memory_card.image;
        s.set_u32(mc::kCurrentSlot, slot);
        s.native("Memcard_PrepareSlot");
        EXPECT_EQ(s.host.memory_card.image, before) << slot;
        EXPECT_EQ(s.native("Memcard_ActivateSlot", {slot}), 1u);
        EXPECT_EQ(s.u32(mc::kCurrentSlot), slot);
        s.native("Memcard_DeleteSlot", {slot});
        std::vector<std::uint8_t> expected = before;
        put_u32(expected, 0, 0);
        put_u32(expected, 16, slot);
        EXPECT_EQ(s.host.memory_card.image, expected);  // no slot byte touched
    }
}

TEST(MemcardImage, AHugeLoadedSlotSizeLoadsInOneFrame) {
    CardStage s;
    auto card = std::make_shared<mc::MemoryCard>();
    s.host.memory_card.card = card;
    s.start();
    std::vector<std::uint8_t> save = s.host.memory_card.image;
    put_u32(save, 4, 0xFFFFFFFF);
    // 8 + 0xFFFFFFF8 is 0 in 32 bits, while in full width slot 1 would begin 4 GiB past slot 0.
    // Together with the count above, work that grew with either number could not finish in one
    // frame.
    put_u32(save, 12, 0xFFFFFFF8);
    save[20] = 1;
    // Computed last among the edits, since it covers the header words changed above.
    put_u32(save, 0, mc::checksum(save));
    card->image = save;
    s.native("Memcard_ChangeState", {5});
    s.host.memcard_frame(s.vm);  // prepare
    s.host.memcard_frame(s.vm);  // load
    EXPECT_EQ(s.host.memory_card.state, 16u);
    EXPECT_EQ(s.run(), 1);
    EXPECT_EQ(s.host.memory_card.image, save);
    EXPECT_EQ(s.native("Memcard_ActivateSlot", {0}), 0u);
    EXPECT_EQ(s.native("Memcard_ActivateSlot", {1}), 1u);
}

TEST(MemcardImage, ARecordScriptMemoryCannotHoldIsSkipped) {
    // One slot of two records: a 4 GiB entry nobody has, then a small one.
    std::vector<std::uint8_t> image(20 + 8 + 32, 0);
    put_u32(image, 4, 1);
    put_u32(image, 12, 32);
    image[20] = 1;
    const std::size_t r = 28;
    put_u32(image, r, 0x1234);
    put_u32(image, r + 4, 0);
    put_u32(image, r + 8, 0xFFFFFFFF);  // count and size 0xFFFF: data length 1 in 16 bits
    // The first record takes (1 + 15) & ~3 = 16 bytes, so the walk finds this one at r + 16; the
    // two fill the slot's 32 bytes exactly.
    put_u32(image, r + 16, 0x5678);
    put_u32(image, r + 20, 2);
    put_u32(image, r + 24, 0x00040001);
    put_u32(image, r + 28, 0x11223344);
    mc::Entries entries;
    zvk_vrell::memory::Memory memory;
    EXPECT_EQ(mc::activate(image, entries, memory, 0), 0u);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].hash, 0x5678u);
    EXPECT_EQ(memory.u32(entries[0].address).value(), 0x11223344u);
}

// Records whose count x size has zero low 16 bits are 12 bytes long and
// would each create an entry of that whole size: they are skipped when their
// data would not fit what is left of the slot, and all the entries one load
// creates fit in the slot's bytes.
TEST(MemcardImage, ForgedRecordsCreateNoMoreThanTheSlotHolds) {
    struct Case {
        std::uint32_t d;
        std::size_t created;  // of 12 forged records of 64 KiB each
    };
    // With 200 bytes no 65536-byte block fits. With 70000, 69988 bytes remain after the first
    // record's head, so one block fits; a second would bring the total to 131072, above the slot's
    // size.
    for (const Case c : {Case{200, 0}, Case{70000, 1}}) {
        std::vector<std::uint8_t> image(20 + 8 + c.d, 0);
        put_u32(image, 4, 1);
        put_u32(image, 12, c.d);
        image[20] = 1;
        for (std::uint32_t k = 0; k < 12; ++k) {
            const std::size_t r = 28 + 12 * k;
            put_u32(image, r, 0x1000 + k);
            put_u32(image, r + 4, 0);
            put_u32(image, r + 8, 0x01000100);  // count 0x100, size 0x100: 65536 bytes, 0 in 16 bits
        }
        // Then an honest record of one u32.
        const std::size_t r = 28 + 12 * 12;
        put_u32(image, r, 0x5678);
        put_u32(image, r + 4, 2);
        put_u32(image, r + 8, 0x00040001);
        put_u32(image, r + 12, 0x11223344);
        mc::Entries entries;
        zvk_vrell::memory::Memory memory;
        const std::uint32_t first = memory.next_alloc();
        EXPECT_EQ(mc::activate(image, entries, memory, 0), 0u);
        std::size_t forged = 0;
        const zvk_vrell::frontend::Entry* honest = nullptr;
        for (const auto& e : entries) {
            forged += e.hash >= 0x1000 && e.hash < 0x100C;
            if (e.hash == 0x5678) honest = &e;
        }
        EXPECT_EQ(forged, c.created) << c.d;
        ASSERT_NE(honest, nullptr) << c.d;
        EXPECT_EQ(memory.u32(honest->address).value(), 0x11223344u);
        EXPECT_LE(memory.next_alloc() - first, c.d + 4096) << c.d;
    }
}

TEST(MemcardImage, ShortImagesReadAsZeros) {
    mc::Entries entries;
    zvk_vrell::memory::Memory memory;
    for (std::size_t n : {0, 3, 7, 12, 19, 27}) {
        std::vector<std::uint8_t> image(n, 0xFF);
        const auto before = image;
        mc::pack(image, entries, memory);
        EXPECT_EQ(image, before);
        // Only the 27-byte image reaches byte 20, whose 0xFF counts as a set mark; without that
        // byte the slot is empty and 1 is returned.
        EXPECT_EQ(mc::activate(image, entries, memory, 0), n > 20 ? 0u : 1u);
        mc::delete_slot(image, entries, memory, 0);
        if (n >= 4) {
            EXPECT_EQ(mc::header_word(image, 0), 0u) << n;
        }
        if (n > 20) {
            EXPECT_EQ(image[20], 0) << n;
        }
    }
}

}  // namespace
