#pragma once
// What one frame of the live game does with the engine events that the
// scripts posted since the last frame: one pass over them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_game/options/volumes.hpp"
#include "zvk_vrell/frontend/engine_event.hpp"

namespace zvk_game::live {

struct MovieRequest {
    std::string name;  // as the scripts give it, maybe with backslashes
    bool skippable = false;
    bool operator==(const MovieRequest&) const = default;
};

struct FrameEvents {
    std::optional<MovieRequest> movie;  // the last request
    bool intro = false;                 // kind 14
    bool start_match = false;           // kind 17
    bool leave_match = false;           // kind 18
    // Results, front-end and challenge speech (kinds 7, 12, 15), in order.
    std::vector<zvk_vrell::frontend::EngineEvent> speech;
    std::vector<options::VolumeEvent> volumes;
    // The last display-mode index inside the list of `mode_count` modes.
    std::optional<std::uint32_t> display_mode;
};

FrameEvents scan(std::span<const zvk_vrell::frontend::EngineEvent> events, std::size_t mode_count);

}  // namespace zvk_game::live
