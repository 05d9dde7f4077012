/*
 * Turns team words and a stadium name into the set-up of a match, and readies a started match for
 * play. Setup::from resolves both words through team_folder and hands the folders to
 * Setup::create, which can also be called directly with exact folder names. The match started from
 * the spec then goes through prepare before its first step, and score_line reads its score at any
 * time.
 */
#include "zvk_game/play/setup.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_game/audio/router.hpp"
#include "zvk_game/fe/textures.hpp"
#include "zvk_game/sim/setup.hpp"

namespace zvk_game::play {

std::optional<std::string> team_folder(const zvk_assets::vfs::Vfs& vfs, std::string_view name) {
    const std::string prefix = "teams/" + zvk_core::ascii_lower(name) + "/";
    // The slash that ends the prefix makes the word match a whole folder name. For
    // "teams/FRANCE/a/b.FPM" the slashes are at 5 and 12, so substr(6, 6) gives "FRANCE".
    for (const std::string& model : vfs.with_extension("fpm")) {
        if (!zvk_core::ascii_lower(model).starts_with(prefix)) continue;
        const std::size_t first = model.find('/');
        const std::size_t second = model.find('/', first + 1);
        return model.substr(first + 1, second - first - 1);
    }
    return std::nullopt;
}

Setup Setup::create(const Args& args, const zvk_assets::vfs::Vfs& vfs, const std::array<std::string, 2>& teams,
                    const std::string& stadium) {
    Setup setup;
    setup.spec = {stadium, "hoopnorm", teams, 1, audio::match_score(stadium), std::nullopt, "skyhp"};
    setup.textures = fe::remastered_textures(args, vfs);
    setup.look = args.look;
    return setup;
}

zvk_core::Result<Setup, std::string> Setup::from(const Args& args, const zvk_assets::vfs::Vfs& vfs, const std::array<std::string, 2>& names,
                  const std::string& stadium) {
    std::array<std::string, 2> folders;
    for (std::size_t t = 0; t < 2; ++t) {
        auto folder = team_folder(vfs, names[t]);
        // The first word without a folder ends the search, so only that one is reported.
        if (!folder) return tl::make_unexpected(fmt::format("no team folder teams/{}", names[t]));
        folders[t] = std::move(*folder);
    }
    return create(args, vfs, folders, stadium);
}

std::string score_line(const std::array<std::string, 2>& teams, const zvk_sim::world::Match& match) {
    return fmt::format("Skyhoop World Cup: {} {} - {} {}{}", teams[0], match.teams[0].score, match.teams[1].score,
                       teams[1], match.finished ? " (full time)" : "");
}

std::string result_line(const Setup& setup, const zvk_sim::world::Match& match) {
    return score_line(setup.spec.teams, match);
}

void prepare(zvk_sim::world::Match& match, std::array<bool, 2> human) {
    for (std::size_t move = 0; move < 3; ++move) match.power_bar.unlocked[move] = true;
    for (std::size_t t = 0; t < 2; ++t)
        if (human[t]) sim::make_human(match.teams[t]);
    // Only the variable's presence counts: "0" starts the race as well.
    if (std::getenv("ZVK_SEEKER_GAME")) match.start_seeker_game();
}

}  // namespace zvk_game::play
