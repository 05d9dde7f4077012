#pragma once
// Small 32-bit Windows executables for tests: DOS and PE headers, a section
// table and the sections' raw data; and an image in the old game's layout
// with its load-set function (real x86 instructions that store each set's
// name and entry list into the two slot tables), the strings and 16-byte
// entry records those point at, and the card table.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zvk_testing::exe {

inline constexpr std::uint32_t kImageBase = 0x400000;
inline constexpr std::uint32_t kFileAlignment = 0x200;

struct Section {
    std::string name{};                   // up to 8 bytes
    std::uint32_t virtual_address = 0;  // relative to the image base
    std::vector<std::uint8_t> data{};
    std::optional<std::uint32_t> virtual_size{};  // else the data's size
    std::optional<std::uint32_t> raw_size{};      // else the data's size rounded up to the file alignment
    std::optional<std::size_t> shares_raw_of{};   // an earlier section whose raw data this one points at
    std::uint32_t characteristics = 0x40000040;  // initialised, readable
};

struct Image {
    std::uint32_t image_base = kImageBase;
    std::vector<Section> sections{};
};

std::vector<std::uint8_t> write(const Image& image);

struct LoadSet {
    std::uint32_t slot = 0;  // 0 to 370
    std::string name{};
    std::vector<std::pair<std::string, std::string>> entries{};
    bool store_list = true;                     // false leaves the list slot unset
    std::optional<std::uint32_t> name_address{};  // else the writer's own string
    std::optional<std::uint32_t> list_address{};  // else the writer's own records
};

using CardTable = std::array<std::uint8_t, 150>;

struct Game {
    std::vector<LoadSet> load_sets{};
    std::optional<CardTable> cards{};
};

// Sections ".text" (holding the load-set function), ".rdata" (the card
// table, strings and records) and ".data" (the name table, no raw data).
Image game_image(const Game& game);
std::vector<std::uint8_t> game_exe(const Game& game);
// The load-set function's 20438 bytes as `game_image` places them.
std::vector<std::uint8_t> load_set_code(const Game& game);

// `game_image` with every set's entry list at `records` records of a
// section of its own (".shared", at 0x700000 past the image base), all over
// one string of `length` bytes: pairs (string, string from its r % 5th byte).
Image shared_strings_image(const Game& game, std::uint32_t records, std::size_t length);

// Every card number 1 to 104 once, with 46 empty slots among them.
CardTable card_table();

}  // namespace zvk_testing::exe
