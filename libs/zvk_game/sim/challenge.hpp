#pragma once
// The hidden `challenge` command: one training challenge run headless at
// 24 ticks a second with team 0 played by a scripted human, reporting on
// standard error what the challenge, the players and the match camera did;
// with --out it also draws the last moment into a PNG picture.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/matchcam/view.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_sim/challenge.hpp"
#include "zvk_sim/human.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::sim {

// Returns at the end of the run; a match folder that is not a challenge,
// a missing GPU or a failed picture end the program through `fail`.
void challenge(const Args& args, const zvk_assets::vfs::Vfs& vfs);

// ---- The parts of the run ----

// The match the words and options ask for: NAME ("cpass"), TEAM0
// ("Carrow"), TEAM1 ("Vask"), --stadium ("chal_01"); the hoops "hooptarg"
// for "cbnb", else "hoopchal".
arena::MatchSpec challenge_spec(const Args& args);

// The ticks a `--time` asks for: 24 a second, saturating; 720 when the
// time is not above 0 (NaN included).
std::uint32_t challenge_ticks(double seconds);

// ZVK_CHAL_PASS: comma-separated seconds, each the tick of t x 24
// (saturating); entries that do not read as numbers are skipped.
std::vector<std::uint32_t> pass_ticks(std::string_view text);

// ZVK_CHAL_STICK: between `from` (inclusive) and `to` (exclusive) seconds
// the stick is (x, 0, z).
struct StickWindow {
    double from = 0, to = 0, x = 0, z = 0;
};
// None unless exactly four entries read as numbers; x and z must be finite
// and are held to -1 ... 1, the range of a real stick.
std::optional<StickWindow> stick_window(std::string_view text);

// ZVK_CHAL_TRACE: decimal digits with an optional leading "+".
std::optional<std::uint64_t> trace_index(std::string_view text);

// What the scripted human does on tick i, before the step.
struct Scripted {
    zvk_sim::human::Input input;
    std::optional<std::uint32_t> pass;  // the pass tick whose window tick i is in
    bool stick_on = false;              // the stick window holds tick i
};
Scripted scripted_input(const zvk_sim::world::Match& match, const zvk_sim::challenge::Challenge& challenge,
                        std::span<const std::uint32_t> passes, const std::optional<StickWindow>& stick,
                        std::uint32_t i);

// "(x, y, z)" with one decimal each.
std::string position_text(const zvk_sim::Vec3& p);
std::string position_text(const matchcam::Vec3& p);

// Degrees between two view directions; 0 when either has no length.
float view_turn(const matchcam::Vec3& a, const matchcam::Vec3& b);

// The median, 99 % and largest turn of a list, by index into the sorted
// list with k = n - 1 in single precision; 0 for what the list lacks.
struct TurnFigures {
    float median = 0, p99 = 0, most = 0;
};
TurnFigures turn_figures(std::vector<float> turns);

}  // namespace zvk_game::sim
