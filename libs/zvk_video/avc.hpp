#pragma once
// Our own readers of the H.264 track's bytes: the decoder configuration
// record (avcC) of the MP4 track, and packets of length-prefixed units
// rebuilt with start codes (Annex B), which is what the decoder takes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"

namespace zvk_video::avc {

struct Config {
    // Every sequence and then picture parameter set, each after 00 00 00 01.
    std::vector<std::uint8_t> setup;
    unsigned nal_length_size = 4;  // 1 to 4
    std::uint8_t profile = 0;        // profile_idc
    std::uint8_t compatibility = 0;  // the constraint_set flags, set 0 in the top bit
};

// "bad avcC" for a record shorter than 6 bytes or a set or count that runs
// past its end.
zvk_core::Result<Config, std::string> read_config(std::span<const std::uint8_t> record);

// Whether OpenH264, which decodes the constrained baseline profile, shows
// every picture: a baseline stream, or one that keeps the baseline's
// constraints whatever profile it names.
bool decodable(const Config& config);

// The profile's name ("baseline", "main", "high", ...), "profile N" for an
// unknown number.
std::string profile_name(std::uint8_t profile);

// Replaces `out` with the packet's units, each after 00 00 00 01; stops at
// a unit that would run past the packet. `out` keeps its storage, so one
// buffer serves every packet.
void to_annex_b(std::span<const std::uint8_t> packet, unsigned nal_length_size, std::vector<std::uint8_t>& out);

}  // namespace zvk_video::avc
