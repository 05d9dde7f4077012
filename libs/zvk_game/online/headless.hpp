#pragma once
// The online match without a window: a scripted player in place of the
// controls, in real time, for a number of ticks, then a short result file.
// Two such processes play a whole match unattended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_game/online/record.hpp"
#include "zvk_game/online/runner.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::online {

// SECS × 24 within u32 when above 0, else 1440.
std::uint32_t target_ticks(double seconds);

// ZVK_BOT_PAUSE's frame counts: comma-separated u32 decimals ("+" allowed);
// pieces that do not read are dropped; text that is not UTF-8 gives none.
std::vector<std::uint32_t> pause_list(std::string_view text);

// The scripted player: a stick turning once every 240 frames with a little
// jitter, and now and then a button.
struct Bot {
    std::uint32_t state = 0;

    static Bot for_seat(std::uint32_t seat) { return {seat ^ 0x9E3779B9u}; }
    Record next(std::uint32_t delay, std::uint32_t frames_run);
};

// The result file's text.
std::string result_text(const Online& online, const zvk_sim::world::Match& match, std::uint32_t frames_run);

// Connects and plays; the error of a failure, its status line written.
[[nodiscard]] zvk_core::Result<void, std::string> headless(const Args& args, Online& online, zvk_sim::world::Match& match);

}  // namespace zvk_game::online
