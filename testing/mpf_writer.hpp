#pragma once
// A writer of Wayloom 4 `.mpf` music descriptions for the tests: node and
// event records at chosen or automatic offsets, their branches and items,
// the word list, the track table and the sample records.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zvk_testing::mpf {

struct Branch {
    std::uint16_t code = 0;
    std::uint16_t target = 0xFFFF;
};

struct Node {
    std::uint16_t segment = 0xFFFF;
    std::vector<Branch> branches;  // up to 15; the count goes into bits 12-15 of the word at 4
    std::array<std::uint8_t, 14> raw{};
    std::optional<std::uint32_t> at;  // a multiple of 4; otherwise after what is written
};

// An item's bytes 12-15 as the player reads them; bytes 0-11 are zero.
struct Item {
    std::uint16_t node = 0;
    std::uint8_t b14 = 0;  // 0xFF: a jump
    std::uint8_t b15 = 0;  // 1 with b14 not 0xFF: immediate
};

inline Item jump(std::uint16_t node) { return {node, 0xFF, 0}; }
inline Item immediate() { return {0, 0, 1}; }

struct Event {
    std::vector<Item> items;  // up to 63
    std::array<std::uint8_t, 16> header{};
    std::optional<std::uint32_t> at;
};

struct Sample {
    std::uint32_t stored = 0;  // the stream position divided by 128
    std::uint32_t extra = 0;
};

struct Music {
    std::vector<Node> nodes;
    std::vector<Event> events;
    std::vector<std::array<std::uint8_t, 4>> words;
    std::vector<std::vector<Sample>> tracks;
    std::uint8_t header_byte_14 = 0;
    std::uint8_t header_byte_17 = 0;
};

struct Written {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> node_offsets;
    std::vector<std::uint32_t> event_offsets;
    std::uint32_t event_table = 0;
    std::uint32_t track_table = 0;
};

// The header, the node table, the nodes, the event table right after the
// last node of the table, the events, the words and track-table word right
// after the last event's items, then the track table and the samples.
Written write_mpf(const Music& music);

// A chain of `segments` segment nodes (node i plays segment i + 1 and
// branches to i + 1; the last to nothing) over one track of samples at the
// given stream positions, with one event that jumps to node 0.
Music chain(const std::vector<std::uint64_t>& stream_offsets);

}  // namespace zvk_testing::mpf
