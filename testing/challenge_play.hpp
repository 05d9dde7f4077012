#pragma once
// Challenge matches for the tests, the driver and the benchmark: the
// match descriptions of kinds 1 to 6, a pad script per kind that plays
// it, and the owner loop of a challenge run.

#include <cstdint>
#include <string>
#include <vector>

#include "zvk_sim/challenge.hpp"
#include "zvk_sim/human.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_testing {

// The match description text of challenge kind 1 to 6.
std::string challenge_description(std::int32_t kind);

// A challenge match as the headless runner sets it up: stock console, the
// sample formation database, the looped trail, the description of the
// kind, team 0 human. The challenge is not started.
zvk_sim::world::Match challenge_match(std::int32_t kind, std::uint32_t seed);

// Team 0's pad for owner tick `t`: it reads the match and the challenge
// as a player reads the screen, so the same run always gives the same pad.
zvk_sim::human::Input challenge_pad(const zvk_sim::world::Match& m, const zvk_sim::challenge::Challenge& c,
                                    std::uint64_t t);
// The seeker's pad of kind 3.
zvk_sim::race::SeekerPad challenge_seeker_pad(const zvk_sim::world::Match& m);

// One owner tick: only in `Countdown` or `Running` the pad is written
// (neutral during the countdown, as the front end's run gives it) and the
// match stepped; then the challenge ticks. Returns its events.
std::vector<zvk_sim::challenge::Event> owner_tick(zvk_sim::world::Match& m, zvk_sim::challenge::Challenge& c,
                                                  std::uint64_t t);

// Plays a started challenge until it ends or `max_ticks` owner ticks have
// passed, collecting every event.
std::vector<zvk_sim::challenge::Event> play_challenge(zvk_sim::world::Match& m, zvk_sim::challenge::Challenge& c,
                                                      std::uint64_t max_ticks);

}  // namespace zvk_testing
