// The card album the scripts keep in the data store, the card shown in the
// album's 3-D view, and the handheld link: its packets are built as the
// old protocol would send them, but nothing is ever connected.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_core/text.hpp"
#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_vrell::frontend {

namespace {

using zvk_core::fail;

constexpr std::uint32_t kCollected = 0x1527016B;  // "SkyhoopCards"
// Each row is a 16-bit word in which bit j stands for card j of that row. This entry is the one
// that gets counted; the collected entry has the same layout.
constexpr std::uint32_t kAlbum = 0xACFE6233;
constexpr std::uint32_t kTotal = 0xA20DAF5D;  // "TotalNoOfSkyhoopCards"
constexpr std::uint32_t kRows = 15;
// Cards in each row: four rows of 10, one of 4 and ten of 6 make the 104 of kCards. The two must
// change together, since the final award depends on the count reaching kCards - 1.
constexpr std::uint8_t kRowSizes[kRows] = {10, 10, 10, 10, 4, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
constexpr std::uint32_t kCards = 104;

// Where element `row` of the entry lies; none without the entry or past its
// elements, so a script's row never reaches the memory behind the entry.
std::optional<std::uint32_t> element(const FrontEnd& fe, std::uint32_t hash, std::uint32_t row) {
    const Entry* e = fe.entry(hash);
    // The row is unsigned, so a negative number from a script, such as 0xFFFFFFFF, is caught by
    // the same comparison.
    if (!e || row >= e->count) return std::nullopt;
    return e->address + std::uint32_t{e->size} * row;
}

// A missing entry or row reads as 0 and is no error. An error means that the entry exists but its
// memory cannot be read.
memory::Result<std::uint16_t> read_element(const FrontEnd& fe, const memory::Memory& memory, std::uint32_t hash,
                                           std::uint32_t row) {
    const auto at = element(fe, hash, row);
    if (!at) return std::uint16_t{0};
    return memory.u16(*at);
}

memory::Result<void> write_element(const FrontEnd& fe, memory::Memory& memory, std::uint32_t hash, std::uint32_t row,
                                   std::uint16_t value) {
    const auto at = element(fe, hash, row);
    // A write to a missing entry or row is dropped and reported as success, to match the reading
    // side.
    if (!at) return {};
    // Low byte first, the order in which u16 reads it back.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return memory.write(*at, bytes);
}

// Unmapped album rows count as empty.
std::uint16_t album_row(const FrontEnd& fe, const memory::Memory& memory, std::uint32_t row) {
    return read_element(fe, memory, kAlbum, row).value_or(0);
}

// Does nothing without the entry, and a failing write is ignored, so keeping the stored total up
// to date can never fail the count.
void write_total(const FrontEnd& fe, memory::Memory& memory, std::uint32_t value) {
    if (const Entry* e = fe.entry(kTotal)) (void)memory.write_u32(e->address, value);
}

vm::Result<Reply> total_cards(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t>) {
    auto total = fe.total_skyhoop_cards(vm.memory);
    if (!total) return fail(vm::Error::memory(total.error()));
    return done(*total);
}

// Arguments are the row, the card's bit and whether to give or take it. Taking a card clears it in
// the album only, so the collected entry still remembers it.
vm::Result<Reply> set_card(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    const std::uint32_t row = arg(args, 0);
    // The mask keeps the shift below 32, where it is defined: 37 acts as bit 5. Bits 16 to 31 are
    // lost when the result is cut to 16 bits, so 20 changes nothing.
    const std::uint32_t mask = std::uint32_t{1} << (arg(args, 1) & 31);
    auto collected = read_element(fe, vm.memory, kCollected, row);
    if (!collected) return fail(vm::Error::memory(collected.error()));
    // Both rows are read before either is written, so an unreadable entry leaves the other one
    // unchanged.
    auto album = read_element(fe, vm.memory, kAlbum, row);
    if (!album) return fail(vm::Error::memory(album.error()));
    std::uint16_t have = *collected, shown = *album;
    if (arg(args, 2) != 0) {
        have = static_cast<std::uint16_t>(have | mask);
        shown = static_cast<std::uint16_t>(shown | mask);
    } else {
        shown = static_cast<std::uint16_t>(shown & ~mask);
    }
    if (auto w = write_element(fe, vm.memory, kCollected, row, have); !w) return fail(vm::Error::memory(w.error()));
    if (auto w = write_element(fe, vm.memory, kAlbum, row, shown); !w) return fail(vm::Error::memory(w.error()));
    return done();
}

// Both names are read before the stored pair is touched, so a bad address keeps the previous
// texture.
vm::Result<Reply> set_card_texture(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    auto first = vm.memory.cstr(arg(args, 0));
    if (!first) return fail(vm::Error::memory(first.error()));
    auto second = vm.memory.cstr(arg(args, 1));
    if (!second) return fail(vm::Error::memory(second.error()));
    std::string a = zvk_core::utf8_lossy(*first), b = zvk_core::utf8_lossy(*second);
    // The log has to come before the assignment below, which moves both strings away.
    if (std::getenv("ZVK_CARD_LOG"))
        fmt::print(stderr, "General_SetSkyhoopCardTexture({}, {})\n", zvk_core::debug_str(a), zvk_core::debug_str(b));
    // An empty second name takes the card out of view, whatever the first one says.
    if (b.empty()) fe.card_texture.reset();
    else fe.card_texture.emplace(std::move(a), std::move(b));
    return done();
}

// Argument 0 is not used. The packet type comes from argument 1 and its two values from the next
// two.
vm::Result<Reply> send_packet(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    fe.gba_packet(vm.memory, arg(args, 1), arg(args, 2), arg(args, 3));
    return done();
}

vm::Result<Reply> answer_zero(FrontEnd&, vm::Vm&, std::span<const std::uint32_t>) { return done(); }
// All ones is -1 to a script, which sets "nothing received" apart from a valid 0.
vm::Result<Reply> answer_none(FrontEnd&, vm::Vm&, std::span<const std::uint32_t>) { return done(0xFFFFFFFF); }

// Ties script names to handlers. The array has static storage, so the span handed out at the end
// of the file stays valid.
constexpr NamedHandler kNatives[] = {
    {"General_TotalSkyhoopCards", total_cards},
    {"General_SetSkyhoopCard", set_card},
    {"General_SetSkyhoopCardTexture", set_card_texture},
    {"GBALink_SendHCardPacket", send_packet},
    {"GBALink_Reset", answer_zero},
    {"GBALink_IsConnected", answer_zero},
    {"GBALink_SniffHCardCancelPacket", answer_zero},
    {"GBALink_ReceiveHCardPacket", answer_none},
    {"GBALink_GetTimeSinceLastKeepAlive", answer_none},
};

}  // namespace

// Counts the album, corrects the stored total and, at exactly 103, awards the last card. It is
// therefore no plain query: it may add messages and write to script memory.
memory::Result<std::uint32_t> FrontEnd::total_skyhoop_cards(memory::Memory& memory) {
    std::uint32_t count = 0;
    // Each row is masked to the cards it has, so a row of four counts only bits 0 to 3 and stray
    // higher bits do not add to the total.
    for (std::uint32_t r = 0; r < kRows; ++r)
        count += static_cast<std::uint32_t>(std::popcount(album_row(*this, memory, r) & ((1u << kRowSizes[r]) - 1)));
    const Entry* total = entry(kTotal);
    // A missing or unreadable total counts as 0. Without the entry nothing can be corrected, so a
    // non-empty album reports the mismatch on each call.
    const std::uint32_t stored = total ? memory.u32(total->address).value_or(0) : 0;
    if (stored != count) {
        message(
            fmt::format("***Skyhoop card total mismatch: TotalNoOfSkyhoopCards = {}, actual = {}", stored, count));
        write_total(*this, memory, count);
    }
    if (count != kCards - 1) return count;
    // One short of the full album: the last card is given away.
    message("Skyhoop cards - 103 awarded, awarding final card");
    // Bit 3 of row 4 is the fourth card of the only row of four: 0x7 becomes 0xF. The new row goes
    // to both entries.
    const auto row = static_cast<std::uint16_t>(album_row(*this, memory, 4) | 1u << 3);
    if (auto w = write_element(*this, memory, kAlbum, 4, row); !w) return fail(w.error());
    if (auto w = write_element(*this, memory, kCollected, 4, row); !w) return fail(w.error());
    // Raised only after both rows are written. The next count then finds 104 in both places and
    // stays quiet.
    write_total(*this, memory, kCards);
    return kCards;
}

// Fills link_packet in place. Only the bytes a type uses are written and the rest keep their
// earlier values.
void FrontEnd::gba_packet(const memory::Memory& memory, std::uint32_t type, std::uint32_t a, std::uint32_t b) {
    switch (type) {
    case 0x55: {
        // 104 cards need 13 bytes, so the last two stay 0. Without a card table the whole bitmap
        // is 0.
        std::array<std::uint8_t, 15> bitmap{};
        if (card_table) {
            for (std::uint32_t r = 0; r < kRows; ++r) {
                const std::uint16_t bits = album_row(*this, memory, r);
                for (std::uint32_t j = 0; j < 10; ++j) {
                    if (!(bits >> j & 1)) continue;
                    // Any other byte than a card number would mark outside the bitmap.
                    const std::uint8_t c = (*card_table)[10 * r + j];
                    if (c < 1 || c > kCards) continue;
                    // Card numbers start at 1 and bits at 0: card 11 gives 10, which is bit 2 of
                    // byte 1.
                    bitmap[(c - 1) / 8] |= static_cast<std::uint8_t>(1u << ((c - 1) % 8));
                }
            }
        }
        link_packet[0] = 0x55;
        std::copy(bitmap.begin(), bitmap.end(), link_packet.begin() + 1);
        break;
    }
    case 0x56: {
        // Both values are signed and the sum is made in 64 bits, as ten times a large row would
        // overflow 32. Only the final position is checked, so row -1 with column 15 reads position
        // 5.
        const std::int64_t at = 10 * std::int64_t{static_cast<std::int32_t>(a)} + static_cast<std::int32_t>(b);
        link_packet[0] = 0x56;
        // The packet carries the card number less one. 0xFF stands for a position outside the
        // table or no table at all.
        link_packet[1] = card_table && at >= 0 && at < 150
                             ? static_cast<std::uint8_t>((*card_table)[static_cast<std::size_t>(at)] - 1)
                             : 0xFF;
        link_packet[2] = link_packet[3] = 0;
        break;
    }
    case 0x57:
        link_packet[0] = 0x57;
        link_packet[1] = static_cast<std::uint8_t>(a);
        link_packet[2] = link_packet[3] = 0;
        break;
    case 0x67:
        link_packet[0] = 0x67;
        link_packet[1] = link_packet[2] = link_packet[3] = 0;
        break;
    // An unknown type leaves the previous packet as it was.
    default:
        break;
    }
}

std::span<const NamedHandler> general_card_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend
