#pragma once
// `.map` sound maps: the banks a sound category draws on and, per event
// number, variants of choices that pick a bank's sound by a parameter.
// Pure functions over bytes; a parsed map is read-only and may be shared.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::sound_map {

using util::Error;
using util::Result;

struct Bank {
    std::string name;  // Latin-1, may hold a folder path with backslashes
    std::uint8_t bank_byte = 0;
};

struct Choice {
    std::uint32_t sound = 0;  // within its bank
    std::uint32_t bound = 0;  // exclusive upper bound of the parameter, 0..65535
    std::uint32_t kept = 0;
    std::uint16_t bank = 0;  // 1-based
    std::uint16_t kept16 = 0;
};

struct Link {
    std::uint32_t variant = 0;  // 1-based within the same event
    std::uint32_t kept = 0;
};

struct Variant {
    std::vector<Choice> choices;
    std::vector<Link> links;
    std::array<std::uint8_t, 34> rest{};
};

struct Event {
    std::vector<Variant> variants;
    std::uint32_t number = 0;
    std::array<std::uint32_t, 3> kept{};
};

struct Group {
    std::vector<Event> events;
    std::array<std::uint32_t, 5> kept{};
};

struct SoundMap {
    std::vector<Bank> banks;
    std::vector<Group> groups;
    std::uint32_t table_value = 0;

    static Result<SoundMap> parse(std::span<const std::uint8_t> bytes);

    // Every event of every group, in file order.
    std::vector<const Event*> events() const;
};

struct SoundTable {
    std::vector<Group> groups;
    std::uint32_t table_value = 0;
};

// The two record readers, over the bodies between `start` and `end`, both
// offsets into the whole file (padding counts from the file's start). Free
// functions, as `SoundMap::banks` is the field.
Result<std::vector<Bank>> banks(std::span<const std::uint8_t> bytes, std::uint64_t start, std::uint64_t end);
Result<SoundTable> sounds(std::span<const std::uint8_t> bytes, std::uint64_t start, std::uint64_t end);

// The offset after the 1 to 4 zero bytes that start at `at` and end on the
// next multiple of 4.
Result<std::uint64_t> padded_end(std::span<const std::uint8_t> bytes, std::uint64_t at);

// The path hash of the bank's file: its name's last backslash part with ".sdt".
std::uint32_t bank_file_hash(std::string_view name);

}  // namespace zvk_formats::sound_map
