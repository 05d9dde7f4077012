// The card album's count and repair, a card's bits, the card texture and
// the link packets.
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fe_calls.hpp"
#include "testing/scoped_env.hpp"

namespace {

namespace fe = zvk_vrell::frontend;
using zvk_testing::fe_calls::Host;

// The hashes are repeated here because general_cards.cpp keeps its own in an unnamed namespace.
// They have to stay the same as those.
constexpr std::uint32_t kCollected = 0x1527016B, kAlbum = 0xACFE6233, kTotal = 0xA20DAF5D;
// Every bit a row can have: 0x3FF for ten cards, 0xF for four and 0x3F for six, 104 in all.
constexpr std::uint16_t kFull[15] = {0x3FF, 0x3FF, 0x3FF, 0x3FF, 0xF, 0x3F, 0x3F, 0x3F,
                                     0x3F,  0x3F,  0x3F,  0x3F,  0x3F, 0x3F, 0x3F};

// A host with the three entries the card natives use. The collected entry is made first and so is
// datastore[0], which the test with the faulting write relies on.
struct Album : Host {
    std::uint32_t collected = entry(kCollected, 1, 15), album = entry(kAlbum, 1, 15), total = entry(kTotal, 2, 1);

    // Rows are 16-bit words packed side by side, hence two bytes a row.
    std::uint16_t row(std::uint32_t base, std::uint32_t r) { return *vm.memory.u16(base + 2 * r); }
    void set_rows(std::uint32_t base, const std::uint16_t (&rows)[15]) {
        for (std::uint32_t r = 0; r < 15; ++r)
            EXPECT_TRUE(vm.memory.write(base + 2 * r, std::vector<std::uint8_t>{static_cast<std::uint8_t>(rows[r]),
                                                                               static_cast<std::uint8_t>(rows[r] >> 8)}));
    }
    // Every card number once, row by row; 255 past each row's cards.
    void number_cards() {
        // The table has ten places for each row whatever its size, while the numbers run on
        // without gaps: row 4 holds 41 to 44 and row 5 starts at 45.
        constexpr std::uint8_t sizes[15] = {10, 10, 10, 10, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
        std::array<std::uint8_t, 150> table;
        table.fill(255);
        std::uint8_t next = 1;
        for (std::size_t r = 0; r < 15; ++r)
            for (std::size_t j = 0; j < sizes[r]; ++j) table[10 * r + j] = next++;
        host.card_table = table;
    }
};

// Count and stored total agree at 104, so there is neither a correction nor an award to report.
TEST(Cards, FullAlbumCountsAndStaysQuiet) {
    Album h;
    h.set_rows(h.album, kFull);
    ASSERT_TRUE(h.vm.memory.write_u32(h.total, 104));
    EXPECT_EQ(h.ok("General_TotalSkyhoopCards"), 104u);
    EXPECT_TRUE(h.host.messages.empty());
}

// The masked count is 103 against a stored 100, so a single call goes through the correction and
// then the award.
TEST(Cards, OneShortIsAwardedTheLast) {
    Album h;
    std::uint16_t rows[15];
    std::copy(std::begin(kFull), std::end(kFull), rows);
    rows[4] = 0x7;       // card 3 of the row of four is missing
    rows[0] |= 1u << 12;  // past the row's cards: not counted
    h.set_rows(h.album, rows);
    ASSERT_TRUE(h.vm.memory.write_u32(h.total, 100));
    EXPECT_EQ(h.ok("General_TotalSkyhoopCards"), 104u);
    EXPECT_EQ(h.row(h.album, 4), 0xF);
    EXPECT_EQ(h.row(h.collected, 4), 0xF);
    // The total was first corrected to 103 and then raised to 104 by the award, which is why the
    // mismatch message still says 103.
    EXPECT_EQ(*h.vm.memory.u32(h.total), 104u);
    EXPECT_EQ(h.host.messages,
              (std::vector<std::string>{"***Skyhoop card total mismatch: TotalNoOfSkyhoopCards = 100, actual = 103",
                                        "Skyhoop cards - 103 awarded, awarding final card"}));
}

TEST(Cards, MismatchRepairedAndMissingEntriesCountZero) {
    Album h;
    const std::uint16_t rows[15] = {0x5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1};
    h.set_rows(h.album, rows);
    // 0x5 holds two cards and the 0x1 in the last row one more. The total entry was never written
    // and still reads 0, hence the mismatch.
    EXPECT_EQ(h.ok("General_TotalSkyhoopCards"), 3u);
    EXPECT_EQ(*h.vm.memory.u32(h.total), 3u);
    EXPECT_EQ(h.host.messages,
              std::vector<std::string>{"***Skyhoop card total mismatch: TotalNoOfSkyhoopCards = 0, actual = 3"});

    // With no entries both the count and the stored total are 0. They agree, so no message
    // appears.
    Host bare;
    EXPECT_EQ(bare.ok("General_TotalSkyhoopCards"), 0u);
    EXPECT_TRUE(bare.host.messages.empty());
}

TEST(Cards, SetCardBits) {
    Album h;
    const std::uint16_t all[15] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                   0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    h.set_rows(h.album, all);
    h.set_rows(h.collected, all);
    // Taking card 5 clears 0x20 in the album, 0xFFFF to 0xFFDF, while the collected row keeps all
    // its bits.
    h.ok("General_SetSkyhoopCard", {2, 5, 0});
    EXPECT_EQ(h.row(h.album, 2), 0xFFDF);
    EXPECT_EQ(h.row(h.collected, 2), 0xFFFF);
    h.ok("General_SetSkyhoopCard", {2, 9});  // no award argument: withdrawn
    EXPECT_EQ(h.row(h.album, 2), 0xFDDF);

    Album fresh;
    fresh.ok("General_SetSkyhoopCard", {2, 5, 1});
    EXPECT_EQ(fresh.row(fresh.album, 2), 1u << 5);
    EXPECT_EQ(fresh.row(fresh.collected, 2), 1u << 5);
    // Only the low five bits of the card count: 37 is 32 + 5 and sets bit 5.
    fresh.ok("General_SetSkyhoopCard", {3, 37, 1});
    EXPECT_EQ(fresh.row(fresh.album, 3), 1u << 5);
    fresh.ok("General_SetSkyhoopCard", {3, 20, 1});  // past 16 bits: nothing
    EXPECT_EQ(fresh.row(fresh.album, 3), 1u << 5);
}

// A row outside the entry touches nothing of the memory around it, here
// other entries packed right against the album's in one block.
TEST(Cards, RowsOutsideTheEntryTouchNothing) {
    Host h;
    const std::uint32_t base = 0x0A000000;
    h.vm.memory.map(base, std::vector<std::uint8_t>(128, 0xAB));
    auto& dir = h.host.datastore;
    // Fifteen rows of two bytes end at base + 32, exactly where the next entry starts. The album's
    // rows end at base + 96 in the same way.
    dir.push_back({kCollected, 1, base + 2, 15, 2});
    dir.push_back({0x1111, 1, base + 32, 15, 2});
    dir.push_back({kAlbum, 1, base + 66, 15, 2});
    dir.push_back({0x2222, 1, base + 96, 15, 2});
    // Collects the bytes that belong to neither card entry, so one comparison shows a stray write
    // anywhere else in the block.
    auto outside = [&] {
        std::vector<std::uint8_t> bytes;
        const std::uint8_t* p = h.vm.memory.find(base, 128);
        for (std::uint32_t k = 0; k < 128; ++k)
            if (!((k >= 2 && k < 32) || (k >= 66 && k < 96))) bytes.push_back(p[k]);
        return bytes;
    };
    const auto was = outside();
    // Row 15 would fall on the first element of the entry behind each of the two.
    EXPECT_EQ(h.ok("General_SetSkyhoopCard", {15, 0, 1}), 0u);
    // Unchecked, this row would wrap round to the two bytes just before each entry.
    EXPECT_EQ(h.ok("General_SetSkyhoopCard", {0xFFFFFFFF, 0, 1}), 0u);
    // Twice 0x80000000 wraps to 0 in 32 bits, so without the bound this row would pass for row 0.
    EXPECT_EQ(h.ok("General_SetSkyhoopCard", {0x80000000, 0, 0}), 0u);
    EXPECT_EQ(outside(), was);
    EXPECT_EQ(*h.vm.memory.u16(base + 2), 0xABAB);

    // The count and the award likewise keep to the elements an entry has.
    dir.clear();
    // This album has only four rows, and the collected entry, filled with ones, follows right
    // behind it.
    dir.push_back({kAlbum, 1, base, 4, 2});
    dir.push_back({kCollected, 1, base + 8, 15, 2});
    dir.push_back({kTotal, 2, base + 40, 1, 4});
    h.vm.memory.map(base, std::vector<std::uint8_t>(64, 0));
    ASSERT_TRUE(h.vm.memory.write(base, std::vector<std::uint8_t>{0xFF, 0x03, 0xFF, 0x03, 0xFF, 0x03, 0xFF, 0x03}));
    ASSERT_TRUE(h.vm.memory.write(base + 8, std::vector<std::uint8_t>(30, 0xFF)));
    // Four full rows of ten make 40. Reading on into the collected entry would have added its bits
    // to the count.
    EXPECT_EQ(h.ok("General_TotalSkyhoopCards"), 40u);
    EXPECT_EQ(*h.vm.memory.u32(base + 40), 40u);
}

TEST(Cards, AwardWriteThatFaultsFailsTheCount) {
    Album h;
    std::uint16_t rows[15];
    std::copy(std::begin(kFull), std::end(kFull), rows);
    rows[4] = 0x7;
    h.set_rows(h.album, rows);
    // The stored total already matches, so the award message is the only one expected.
    ASSERT_TRUE(h.vm.memory.write_u32(h.total, 103));
    // The collected entry's block moved away from its directory entry.
    h.host.datastore[0].address = 0x40;
    // Row 4 lies 8 bytes into the entry, so the moved address 0x40 faults at 0x48.
    EXPECT_EQ(h.error("General_TotalSkyhoopCards"), "access to unmapped memory at 0x00000048 (2 bytes)");
    EXPECT_EQ(h.host.messages, std::vector<std::string>{"Skyhoop cards - 103 awarded, awarding final card"});
    // The album row is written before the collected one, so it keeps the awarded card even though
    // the call fails.
    EXPECT_EQ(h.row(h.album, 4), 0xF);
}

TEST(Cards, Texture) {
    Host h;
    // The quote inside the second name checks that it is stored exactly as the script gave it.
    const std::uint32_t a = h.text("a"), b = h.text("card\"7"), empty = h.text("");
    h.ok("General_SetSkyhoopCardTexture", {a, b});
    EXPECT_EQ(h.host.card_texture, (std::pair<std::string, std::string>{"a", "card\"7"}));
    {
        // The variable is set for this block only, and the names are logged in quotes, so an empty
        // one can still be seen.
        zvk_testing::ScopedEnv env;
        env.set("ZVK_CARD_LOG", "1");
        testing::internal::CaptureStderr();
        h.ok("General_SetSkyhoopCardTexture", {a, empty});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "General_SetSkyhoopCardTexture(\"a\", \"\")\n");
    }
    EXPECT_EQ(h.host.card_texture, std::nullopt);
    h.ok("General_SetSkyhoopCardTexture", {a, b});
    // The second name cannot be read, so the call fails before it touches the pair set just above.
    EXPECT_EQ(h.error("General_SetSkyhoopCardTexture", {a, 0x10}), "access to unmapped memory at 0x00000010 (1 bytes)");
    EXPECT_TRUE(h.host.card_texture.has_value());
    zvk_testing::ScopedEnv env;
    env.set("ZVK_CARD_LOG", std::nullopt);
    testing::internal::CaptureStderr();
    h.ok("General_SetSkyhoopCardTexture", {a, b});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Sends one packet and returns a copy of the buffer. The first argument, 0xDEAD, is one the
// handler ignores.
std::array<std::uint8_t, 16> packet(Album& h, std::uint32_t type, std::uint32_t a, std::uint32_t b) {
    EXPECT_EQ(h.ok("GBALink_SendHCardPacket", {0xDEAD, type, a, b}), 0u);
    return h.host.link_packet;
}

TEST(LinkPackets, CardBitmap) {
    Album h;
    h.set_rows(h.album, kFull);
    // 'U' is 0x55, the type of the bitmap packet. The initializer leaves the other fifteen bytes
    // at 0.
    EXPECT_EQ(packet(h, 'U', 0, 0), (std::array<std::uint8_t, 16>{0x55}));  // no table: no bits
    h.number_cards();
    std::array<std::uint8_t, 16> full{0x55};
    // Thirteen full bytes hold the 104 cards; the last two bytes of the packet remain 0.
    std::fill(full.begin() + 1, full.begin() + 14, 0xFF);
    EXPECT_EQ(packet(h, 'U', 0, 0), full);

    // Only the album's cards: card 1 and card 11 (row 1, card 0), card 104.
    const std::uint16_t some[15] = {0x1, 0x1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20};
    h.set_rows(h.album, some);
    // The bitmap starts at packet byte 1: card 1 is its first bit, card 11 is bit 2 of the next
    // byte, and card 104 is the top bit of byte 13.
    std::array<std::uint8_t, 16> want{0x55, 0x01, 0x04};
    want[13] = 0x80;
    EXPECT_EQ(packet(h, 'U', 0, 0), want);

    // Bytes that are no card number are skipped, and nothing lands past the packet.
    h.set_rows(h.album, kFull);
    (*h.host.card_table)[0] = 0;
    (*h.host.card_table)[1] = 200;
    // The first two places no longer hold cards 1 and 2, so their bits are missing and 0xFF
    // becomes 0xFC.
    full[1] = 0xFC;
    EXPECT_EQ(packet(h, 'U', 0, 0), full);
}

TEST(LinkPackets, CardNumberAndOthers) {
    Album h;
    EXPECT_EQ(packet(h, 'V', 0, 0)[1], 0xFF);  // no table
    h.number_cards();
    (*h.host.card_table)[149] = 77;
    // Row, column and the expected byte, which is the table's number less one: place 149 was set
    // to 77 and gives 76, and the filler 255 at row 4, column 4 gives 0xFE. Positions outside the
    // 150 places give 0xFF.
    const struct {
        std::uint32_t a, b;
        std::uint8_t byte;
    } cases[] = {
        {0, 0, 0},        {14, 9, 76},  {14, 0, 98}, {4, 4, 0xFE}, {15, 0, 0xFF},
        {0xFFFFFFFF, 0, 0xFF}, {0x7FFFFFFF, 0, 0xFF}, {0x7FFFFFFF, 0x7FFFFFFF, 0xFF}, {0, 0xFFFFFFFF, 0xFF},
        {0xFFFFFFFF, 15, 5},  // -10 + 15: card 6
    };
    for (const auto& c : cases) {
        // The fill shows which bytes a packet writes: the first four change and the fifth must
        // still be 0xEE.
        h.host.link_packet.fill(0xEE);
        const auto p = packet(h, 'V', c.a, c.b);
        EXPECT_EQ(p[1], c.byte) << c.a << ", " << c.b;
        EXPECT_EQ((std::array{p[0], p[2], p[3], p[4]}), (std::array<std::uint8_t, 4>{0x56, 0, 0, 0xEE}));
    }

    h.host.link_packet.fill(0xEE);
    // Only the low byte of the value fits in the packet, so 0x1234 arrives as 0x34.
    EXPECT_EQ(packet(h, 'W', 0x1234, 0)[1], 0x34);
    EXPECT_EQ(packet(h, 'g', 9, 9), (std::array<std::uint8_t, 16>{0x67, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                                                   0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    const auto was = h.host.link_packet;
    EXPECT_EQ(packet(h, 'X', 1, 2), was);
    // The type is compared as a whole word. 0x155 ends in 0x55 but is not taken for the bitmap
    // packet.
    EXPECT_EQ(packet(h, 0x155, 1, 2), was);

    // With no link behind these natives the answers are fixed: all ones for data or a time that
    // does not exist, and 0 for the rest.
    EXPECT_EQ(h.ok("GBALink_ReceiveHCardPacket"), 0xFFFFFFFFu);
    EXPECT_EQ(h.ok("GBALink_GetTimeSinceLastKeepAlive"), 0xFFFFFFFFu);
    EXPECT_EQ(h.ok("GBALink_IsConnected"), 0u);
    EXPECT_EQ(h.ok("GBALink_Reset"), 0u);
    EXPECT_EQ(h.ok("GBALink_SniffHCardCancelPacket"), 0u);
}

}  // namespace
