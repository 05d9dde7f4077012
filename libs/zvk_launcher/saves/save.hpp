#pragma once
// The old game's save: where it lives, what the launcher reads of it, and
// the rules companion file beside it. The game and the old game own the
// file; the launcher only reads, copies and replaces it whole.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zvk_launcher/error.hpp"
#include "zvk_packs/save_rules.hpp"

namespace zvk_launcher::saves {

// The save's file name, which repeats its folder's name; backups reuse it.
inline constexpr std::string_view save_name = "Tobble Bramwick - Skyhoop WC";

// A save is a few kilobytes; far larger files are not read whole.
inline constexpr std::uint64_t kMaxSaveBytes = 64u << 20;

// Bytes 0 to 6 of a slot's header.
struct Slot {
    bool used = false;
    std::uint8_t cards = 0;
    std::uint8_t house = 0;
    std::uint8_t house_place = 0;
    std::uint8_t house_cup = 0;
    std::uint8_t world_cup = 0;
    std::uint8_t world_cup_place = 0;
    bool operator==(const Slot&) const = default;
};

struct Save {
    std::vector<Slot> slots;
    std::uint64_t length = 0;
    std::uint32_t last_used = 0;
    bool intact = false;  // the checksum holds

    // "too short for a save", "{} slots: not a save", "shorter than its
    // slots"; a checksum that does not hold is no error.
    static Result<Save> parse(std::span<const std::uint8_t> bytes);
};

// USERPROFILE, else HOME, then "Documents/Ovra Games Saves/{name}/{name}";
// none without either. The file need not exist. The game's own override
// of its save folder is not followed.
std::optional<std::filesystem::path> save_path();

// The companion: the save's file name with ".remaster.ron" added.
std::filesystem::path rules_file(const std::filesystem::path& save);

// The companion's (pack id, pack version) pairs; empty when it is missing,
// unreadable or does not parse.
zvk_packs::Rules save_rules(const std::filesystem::path& save);

}  // namespace zvk_launcher::saves
