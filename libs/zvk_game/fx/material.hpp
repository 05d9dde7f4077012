#pragma once
// How an effect texture is drawn: the stages of one texture group of the
// .gro files, and the table of groups the effect loader builds from them.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zvk_game::fx {

struct Wave {
    bool present = false;
    std::uint8_t func = 0;  // 0 sin, 1 triangle, 2 square, 3 sawtooth, 4 inversesawtooth
    float base = 0, amplitude = 0, phase = 0, frequency = 0;
    bool operator==(const Wave&) const = default;

    // The words after "alphagen wave" or "tcmod stretch", form name first.
    static Wave parse(std::span<const std::string_view> words);
};

struct Stage {
    std::string map;
    bool repeat = false;
    Wave alpha_wave;
    Wave stretch;
    std::array<float, 2> scroll{0, 0};
    float rotate = 0;
    std::array<float, 3> rgb{1, 1, 1};
    bool depth_write = false;
    std::uint8_t blend = 2;
    bool operator==(const Stage&) const = default;

    static Stage of_gro(std::span<const std::string> lines);
};

struct Material {
    std::vector<Stage> stages;
    bool operator==(const Material&) const = default;
};

// Group name in ASCII lower case to its Material.
using GroupTable = std::map<std::string, Material>;

// Adds the groups of one .gro file's bytes; a later group of a name
// replaces an earlier one. A text the reader rejects adds nothing.
void add_groups(GroupTable& table, std::span<const std::uint8_t> bytes);

}  // namespace zvk_game::fx
