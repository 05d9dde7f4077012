#pragma once
// The memory card's state machine as the host keeps it: the old scripts
// start numbered operations, answer the questions it shows through their
// message callback and hear of each result through their state callback.
// The front-end session reads `state`, `sub` and `waiting` (a question is
// shown and its reply still missing).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zvk_vrell/memcard/card.hpp"

namespace zvk_vrell::memcard {

// A function of a layer's script, by export hash.
struct CardCallback {
    std::size_t layer = 0;
    std::uint32_t function = 0;
    bool operator==(const CardCallback&) const = default;
};

struct MemCard {
    std::optional<CardCallback> message_callback;
    std::optional<CardCallback> state_callback;
    std::vector<std::uint8_t> image;  // empty until first enabled
    std::string save_name;            // low bytes of the name's units
    std::optional<std::vector<std::uint8_t>> read_buffer;
    std::optional<std::uint32_t> last_logged;
    std::shared_ptr<CardIo> card = std::make_shared<MemoryCard>();
    std::array<std::uint32_t, 4> answers{3, 4, 0, 0};
    std::uint32_t state = 0;
    std::uint32_t sub = 0;
    std::uint32_t result = 0;
    std::int32_t countdown = 0;
    std::uint32_t reply = 0;
    bool enabled = false;
    bool waiting = false;
};

}  // namespace zvk_vrell::memcard
