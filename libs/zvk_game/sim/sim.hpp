#pragma once
// The `sim` command: one match between two team scripts, headless, as fast
// as it runs, reported as a play-by-play and an optional JSON replay; and
// the framing measure the challenge tool shares.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::sim {

void sim(const Args& args, const zvk_assets::vfs::Vfs& vfs);

// What a match run makes, handed over as it is made, so that however long
// the run, none of it is held: the seeker trace while it runs (when asked),
// then the play-by-play and final score; and when a replay is wanted, its
// text in order but for the frames, which the caller puts after that text
// and before `replay_tail`.
struct Sinks {
    std::function<void(std::string_view)> text;
    std::function<void(std::string_view)> replay;  // empty: no replay
    std::function<void(std::string_view)> frames;
};

// The command's work without its streams; the error is the match's set-up's.
[[nodiscard]] zvk_core::Result<void, std::string> run_match(const zvk_assets::vfs::Vfs& vfs, const std::array<std::string, 2>& teams, std::string_view stadium,
               std::uint32_t ticks, bool trace, const Sinks& sinks);

// The ticks a `--time` asks for: 24 a second, saturating; 1440 when the
// time is not above 0 (NaN included).
std::uint32_t tick_count(double seconds);

// A camera in 32-bit floats: eye, forward, up and the full horizontal
// field of view in degrees.
struct View {
    std::array<float, 3> eye{};
    std::array<float, 3> forward{};
    std::array<float, 3> up{};
    float fov = 0;
};

// How far the point lies from the picture's centre in half pictures: 0 the
// centre, 1 the edge, 10 at or behind the camera's plane.
float framed(const View& view, const std::array<float, 3>& point);

}  // namespace zvk_game::sim
