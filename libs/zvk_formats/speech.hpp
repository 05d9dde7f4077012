#pragma once
// Speech data: bank tables (the clips of one speech bank with the tag bytes
// that say what each clip says) and `Events.evt` files (the events that can
// be spoken, their alternative sentences and the parts that fill them).
// Both readers are strict: a file that passes has had every byte accounted
// for. Pure functions over bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::speech {

using util::Error;
using util::Result;

struct BankClip {
    std::vector<std::uint8_t> tags;
    std::uint16_t offset = 0;  // in the speech clip reader's blocks
};

struct Bank {
    std::vector<BankClip> clips;
    std::vector<std::uint32_t> masks;  // one per tag slot
    std::optional<std::uint16_t> subject;
    std::optional<std::uint8_t> partition;
    std::uint16_t key = 0;
    std::uint16_t end = 0;
    std::uint8_t slots = 0;
    std::uint8_t history = 0;
};

Result<Bank> parse_bank(std::span<const std::uint8_t> bytes);

using Entry = std::array<std::uint8_t, 3>;

struct PartKey {
    std::uint32_t mask = 0;
    std::uint8_t argument = 0;
    std::array<std::uint8_t, 3> kept{};
};

struct Part {
    std::vector<PartKey> keys;
    std::uint16_t bank = 0;  // a bank key
    std::uint8_t argument = 0;
    std::uint8_t kind = 0;
};

struct Variant {
    std::vector<std::uint32_t> masks;
    std::vector<Part> parts;
    std::uint32_t weight = 0;
    std::uint8_t chance = 0;
    std::uint8_t mention_mask = 0;
    std::uint8_t mention_bits = 0;
    std::uint8_t context = 0;
    std::uint8_t q = 0;  // words after the masks, never read
};

struct Event {
    std::vector<Entry> mentions;
    std::vector<Entry> conditions;
    std::vector<Variant> variants;
    std::string name;
    std::optional<std::vector<std::uint16_t>> groups;
    std::optional<std::vector<std::uint16_t>> follow_ups;
    std::optional<std::uint32_t> group_rule;
    std::uint16_t id = 0;
    std::uint16_t kept = 0;
    std::uint16_t priority = 0;
    std::uint8_t max_repeats = 0;
    std::uint8_t chance = 0;
    std::uint8_t flags = 0;
    std::uint8_t arguments = 0;
};

// Event flags.
inline constexpr std::uint8_t kKeep = 0x04;
inline constexpr std::uint8_t kGroup = 0x08;
inline constexpr std::uint8_t kFollowUps = 0x10;
inline constexpr std::uint8_t kAtOnce = 0x20;

inline constexpr std::uint32_t kEvtMagic = 0x073C0F03;

struct EventFile {
    std::vector<Event> events;  // in offset-table order
    std::uint32_t kept_at_12 = 0;
    std::uint32_t kept_at_20 = 0;  // the u16s at 20 (low) and 22 (high)
    std::uint16_t kept_at_8 = 0;
};

Result<EventFile> parse_evt(std::span<const std::uint8_t> bytes);

// The first clip whose tags, slot by slot below both its tag count and the
// selector count, name a set bit of their selector.
std::optional<std::size_t> pick(const Bank& bank, std::span<const std::uint32_t> selectors);

// Weight of a variant's weight code: (code & 0x1F) << (2 × (code >> 5)).
inline std::uint32_t weight_of(std::uint8_t code) { return std::uint32_t{code & 0x1Fu} << (2 * (code >> 5)); }

// Checked reads at an offset; running past the end is "truncated".
Result<std::uint8_t> byte(std::span<const std::uint8_t> bytes, std::uint64_t at);
Result<std::uint16_t> u16le(std::span<const std::uint8_t> bytes, std::uint64_t at);
Result<std::uint32_t> u32le(std::span<const std::uint8_t> bytes, std::uint64_t at);
// 0x70 bytes from `at` up to the next multiple of 4, which it returns.
Result<std::uint64_t> pad(std::span<const std::uint8_t> bytes, std::uint64_t at);

}  // namespace zvk_formats::speech
