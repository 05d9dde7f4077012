#pragma once
// What a windowed or headless match needs besides the match itself: its
// specification, the replacement texture list and the lighting look, and
// the team folders its names stand for.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "zvk_assets/remaster.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_settings/settings.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::play {

// The folder under "teams/" that a team word stands for, in the game data's
// letter case: the first model file whose lower-cased name begins with
// "teams/{word in lower case}/" decides. None without one.
std::optional<std::string> team_folder(const zvk_assets::vfs::Vfs& vfs, std::string_view name);

struct Setup {
    arena::MatchSpec spec;
    std::optional<zvk_assets::remaster::Remastered> textures;
    zvk_settings::Look look = zvk_settings::Look::Remastered;

    // England's "hoopnorm" hoops, skill 1, the stadium's score, the "skyhp"
    // match folder and no sound set; never fails.
    static Setup create(const Args& args, const zvk_assets::vfs::Vfs& vfs, const std::array<std::string, 2>& teams,
                        const std::string& stadium);
    // Both words through `team_folder`; the error for a word without one is
    // "no team folder teams/{word}".
    static zvk_core::Result<Setup, std::string> from(const Args& args, const zvk_assets::vfs::Vfs& vfs, const std::array<std::string, 2>& names,
                      const std::string& stadium);
};

// "Skyhoop World Cup: {team 0} {score} - {score} {team 1}", and
// " (full time)" once the match is over: the window's title and the
// headless run's result; `result_line` of the set-up's teams.
std::string score_line(const std::array<std::string, 2>& teams, const zvk_sim::world::Match& match);
std::string result_line(const Setup& setup, const zvk_sim::world::Match& match);

// What the play command switches on in every match it starts: the dodge,
// Rammet and special-move buttons, the teams that `human` names as
// human-controlled, and then the seeker race at once with ZVK_SEEKER_GAME.
// The race takes each Seeker's pilot from its team at that moment, so a
// human team must be one before it starts.
void prepare(zvk_sim::world::Match& match, std::array<bool, 2> human);

}  // namespace zvk_game::play
