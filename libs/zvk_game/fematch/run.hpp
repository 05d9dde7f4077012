#pragma once
// A match or challenge that the front-end flow started. The live game
// builds it when the scripts ask for a match, ticks it once per front-end
// frame and drops it when the flow leaves the match. Each tick turns the
// pads into the human teams' input, steps the simulation, turns the
// match's events into cutscene requests, drives the fade around restarts
// and, once the match or challenge is over, writes the results into the
// data store, appends the match log and leaves the match screen.
// Main thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/ccs/tables.hpp"
#include "zvk_game/fematch/request.hpp"
#include "zvk_game/play/controls.hpp"
#include "zvk_game/restart/restart.hpp"
#include "zvk_sim/challenge.hpp"
#include "zvk_sim/human.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::fematch {

// The match camera's forward direction on the ground, (c, s).
using View = std::array<double, 2>;

struct MatchRun {
    zvk_sim::world::Match match;
    arena::MatchSpec spec;
    std::optional<zvk_sim::challenge::Challenge> challenge;
    // Both bound to the front end's key table; the live game stores the
    // first and second gamepad state into them each frame.
    std::array<controls::Controls, 2> controls;
    std::vector<zvk_sim::challenge::Event> challenge_events;  // of the last challenge tick
    std::vector<std::uint32_t> pass_outcomes;  // f32 bits of every Pass outcome, in order
    std::deque<CsRequest> queue;               // the live game pops the front
    std::optional<ccs::Tables> tables;
    std::size_t record = 0;  // into `tables->records`, while there are tables
    std::array<std::optional<std::string>, 2> uber;  // each team's special-move cutscene
    std::optional<std::uint32_t> briefing;           // challenge number; the live game takes it
    restart::Restart restart;
    std::optional<zvk_sim::human::Input> pad_input;  // the first human team's input of the last tick
    std::string match_code;
    double seconds = 0;  // match ticks / 24 after the last tick that stepped
    std::uint64_t now = 0;
    std::uint64_t events_seen = 0;
    std::uint32_t speed = 1;  // steps per frame
    std::optional<std::uint64_t> ended_at;
    std::optional<std::size_t> screen_at_start;
    std::array<std::optional<zvk_sim::Index>, 2> last_holder;
    bool reported = false;
    bool cutscene_playing = false;  // set and cleared by the live game
    bool same_screen = false;
    bool intro_done = false;
    bool ended = false;
    bool briefing_read = false;
    bool input_latch = false;
    bool end_queued = false;
    bool restarted = false;  // the live game takes it for the restart whistle

    MatchRun(zvk_sim::world::Match match, arena::MatchSpec spec) : match(std::move(match)), spec(std::move(spec)) {}

    // Missing values and load sets take their defaults; the error is the
    // match's set-up's (`arena::MatchSpec::start`). The live game passes its
    // frame counter as the seed (0 counts as 1).
    static zvk_core::Result<MatchRun, std::string> start(zvk_frontend::session::Flow& flow, const zvk_assets::vfs::Vfs& vfs, std::uint32_t seed);
    // One frame; true when the simulation stepped (the scene then follows
    // with `seconds`).
    bool tick(zvk_frontend::session::Flow& flow, std::uint64_t frame, const View& view);
    // How dark the match view is drawn, 0 to 1.
    float darkness() const;
    // A challenge run whose challenge is done or timed out.
    bool challenge_over() const;
    // Play waits: for a queued cutscene until the restart's fade-out (and
    // any cutscene playing), else for a cutscene playing or the fade-in.
    bool play_waits() const;
    // Appends the match record to "matches.ron" of the pack library.
    void log_end() const;
    // The role name of a player of the match.
    std::optional<std::string> role_file(std::size_t player) const;
};

}  // namespace zvk_game::fematch
