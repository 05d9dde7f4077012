#pragma once
// One player's input for one frame as the two machines exchange it: 36
// bytes, little-endian. Both machines run on the values read back, the
// sender too, so that narrowing to f32 changes nothing between them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zvk_sim/human.hpp"
#include "zvk_sim/race.hpp"

namespace zvk_game::online {

inline constexpr std::size_t record_size = 36;
using RecordBytes = std::array<std::uint8_t, record_size>;

// Honest sticks stay within √2; a component read from the wire is held to
// this and a non-finite one is 0.
inline constexpr double record_limit = 2.0;

struct Record {
    bool pause = false;  // the sender toggles the pause on this frame
    zvk_sim::human::Input input;
    zvk_sim::race::SeekerPad pad;
    bool operator==(const Record&) const = default;
};

// The y components are not sent.
RecordBytes pack(const Record& record);
// A record of any other length reads as no input and no pause toggle.
Record unpack(std::span<const std::uint8_t> bytes);

}  // namespace zvk_game::online
