/*
 * Renders a match description as one debug line, names the two teams' tuning scripts and starts
 * the match. start() takes its script paths from tuning_scripts() and passes them to the
 * simulation's set-up with the stadium, the match folder and the seed. The hoops, music and sounds
 * play no part in that call, and the skill reaches it only through the script names.
 */
#include "zvk_game/arena/match_spec.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_core/rust_fmt.hpp"
#include "zvk_game/sim/setup.hpp"

namespace zvk_game::arena {

std::string MatchSpec::debug() const {
    using zvk_core::debug_str;
    return fmt::format(
        "MatchSpec {{ stadium: {}, hoops: {}, teams: [{}, {}], skill: {}, music: {}, sounds: {}, desc: {} }}",
        debug_str(stadium), debug_str(hoops), debug_str(teams[0]), debug_str(teams[1]), skill, debug_str(music),
        sounds ? "Some(" + debug_str(*sounds) + ")" : std::string("None"), debug_str(desc));
}

std::array<std::string, 2> MatchSpec::tuning_scripts() const {
    // The cap touches the file name alone: a skill of 7 reads team_3.cli, while debug() still
    // prints 7.
    const std::uint32_t level = std::min<std::uint32_t>(skill, 3);
    return {fmt::format("teams/{}/team_{}.cli", teams[0], level), fmt::format("teams/{}/team_{}.cli", teams[1], level)};
}

zvk_core::Result<zvk_sim::world::Match, std::string> MatchSpec::start(const zvk_assets::vfs::Vfs& vfs,
                                                                      std::uint32_t seed) const {
    auto built = zvk_game::sim::new_match(vfs, tuning_scripts(), stadium, desc, seed);
    if (!built) return tl::make_unexpected(std::move(built.error()));
    // Only the first part of the result is moved out; the rest goes with `built`.
    return std::move(built->first);
}

}  // namespace zvk_game::arena
