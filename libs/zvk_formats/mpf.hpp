#pragma once
// `.mpf` interactive music descriptions (Wayloom 4): a graph of nodes that
// each name a music sample and branch to other nodes, the events that steer
// it, and the tracks of sample positions in the companion `.mus` file. Most
// record bytes are kept raw for the music player. Pure function over bytes;
// a parsed file is read-only.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::mpf {

using util::Error;
using util::Result;

struct Branch {
    std::uint16_t target = 0;  // node index, 0xFFFF for none
    std::uint16_t code = 0;
};

struct Node {
    std::array<std::uint8_t, 14> raw{};  // record bytes 2..15
    std::vector<Branch> branches;
    std::uint64_t offset = 0;  // of the record in the file
    std::uint16_t segment = 0;  // 1-based sample number, 0xFFFF for none
};

struct Event {
    std::array<std::uint8_t, 16> header{};
    std::vector<std::array<std::uint8_t, 16>> items;
    std::uint64_t offset = 0;
};

struct Sample {
    // Byte position of the sample's SCHl stream in the `.mus` file: the
    // stored value times 128, kept in 64 bits so that streams past 4 GiB
    // stay where they are.
    std::uint64_t offset = 0;
    std::uint32_t extra = 0;
};

struct MusicFile {
    std::vector<Node> nodes;
    std::vector<Event> events;
    std::vector<std::array<std::uint8_t, 4>> words;
    std::vector<std::vector<Sample>> tracks;
    std::uint8_t header_byte_14 = 0;
    std::uint8_t header_byte_17 = 0;

    static Result<MusicFile> parse(std::span<const std::uint8_t> bytes);
};

}  // namespace zvk_formats::mpf
