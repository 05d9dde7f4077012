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
};

// "bad avcC" for a record shorter than 6 bytes or a set or count that runs
// past its end.
zvk_core::Result<Config, std::string> read_config(std::span<const std::uint8_t> record);

// Replaces `out` with the packet's units, each after 00 00 00 01; stops at
// a unit that would run past the packet. `out` keeps its storage, so one
// buffer serves every packet.
void to_annex_b(std::span<const std::uint8_t> packet, unsigned nal_length_size, std::vector<std::uint8_t>& out);

}  // namespace zvk_video::avc
