#pragma once
// The `cutscene` command: one frame of a cutscene of root/cs drawn off
// screen into a PNG, with the crowd-cutscene cast of the two teams, placed
// as the environment says, optionally in a stadium's backdrop; and, with
// ZVK_CS_WAV, the cutscene's sound cues through the game's audio director
// into a WAV file.
//
// Main thread only; the offline mixer is locked for each voice count and
// each render step.

#include <cstdint>
#include <optional>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/cutscene/cutscene.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::cutscene {

void shot(const Args& args, const zvk_assets::vfs::Vfs& vfs);

// ZVK_CS_AT / ZVK_CS_GOAL: pieces between commas, trimmed; those that are
// not finite numbers are skipped; exactly three make the point.
std::optional<Vec3> env_point(std::optional<std::string_view> text);

// ZVK_CS_TEAM: an optional "+" and decimal digits; anything else is 0.
std::size_t env_team(std::optional<std::string_view> text);

// Where the cutscene stands: `motion` is the first non-empty MOTION_TYPE of
// its actors, `name` the cutscene's.
Anchor placement(std::string_view motion, std::string_view name, std::size_t team, const std::optional<Vec3>& at,
                 const std::optional<Vec3>& goal);

// A mixed sample of the cutscene's WAV: clamped to -1..1, times 32767, cut
// toward zero (not a number counts 0).
std::int16_t wav_sample(float x);

// Sound steps of 1/24 s at 44100 Hz: 1838 stereo frames each.
inline constexpr std::uint32_t kWavRate = 44100;
inline constexpr std::size_t kStepSamples = 3676;
// Past an hour a WAV file would fill memory and, later, wrap its sizes.
inline constexpr double kLongestSound = 3600.0;

}  // namespace zvk_game::cutscene
