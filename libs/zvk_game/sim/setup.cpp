/*
 * Builds a match ready for its kick-off toss from the game's data files, the installed packs and
 * the user's settings. Scripts first fill a console with values, the match is made from that
 * console and a seed, and then height maps, the race's spline, formotions and the match
 * description are added to it. Most missing or broken files are reported or replaced by a
 * fallback; a spline file that can't be read or parsed makes new_match fail.
 */
#include "zvk_game/sim/setup.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_core/text.hpp"
#include "zvk_core/parse_float.hpp"
#include "zvk_formats/formotion.hpp"
#include "zvk_formats/heightmap.hpp"
#include "zvk_formats/matchdesc.hpp"
#include "zvk_formats/qsp.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_settings/settings.hpp"
#include "zvk_sim/spline.hpp"

namespace zvk_game::sim {

namespace {

using zvk_assets::vfs::Vfs;
using zvk_sim::console::Console;

void say(std::string_view line) { fmt::print(stderr, "{}\n", line); }

// Script errors are printed with the script's path and go no further, so a faulty line doesn't
// stop the match from being built.
void run_text(Console& console, std::string_view path, std::span<const std::uint8_t> text) {
    for (const auto& error : console.run_script(text)) say(fmt::format("{}: {}", path, error.text()));
}

void run_data_script(Console& console, const Vfs& vfs, std::string_view name) {
    auto bytes = vfs.read(name);
    if (!bytes) return say(fmt::format("{}: {}", name, bytes.error().text()));
    run_text(console, name, *bytes);
}

// Pack scripts are read from the file system by path, while the game's own scripts go through the
// Vfs.
void run_pack_script(Console& console, const std::filesystem::path& path) {
    const std::string name = path.string();
    auto bytes = zvk_core::read_file(path);
    if (!bytes) return say(fmt::format("{}: {}", name, bytes.error().text()));
    run_text(console, name, *bytes);
}

// A NaN floor would spread to every position, so such a file counts as
// one that does not parse.
std::optional<std::vector<zvk_sim::pitch::MapRows>> height_maps(const Vfs& vfs, std::string_view name) {
    // A file that is missing and one that does not parse both give no value, which lets the caller
    // move on to its next candidate.
    auto bytes = vfs.read(name);
    if (!bytes) return std::nullopt;
    auto map = zvk_formats::heightmap::parse(*bytes);
    if (!map) return std::nullopt;
    std::vector<zvk_sim::pitch::MapRows> maps;
    for (const auto& grid : *map) {
        zvk_sim::pitch::MapRows rows;
        for (const auto& row : grid) {
            for (double v : row)
                if (!std::isfinite(v)) return std::nullopt;
            rows.emplace_back(row.begin(), row.end());
        }
        maps.push_back(std::move(rows));
    }
    return maps;
}

std::optional<zvk_formats::formotion::Database> database(const Vfs& vfs, std::string_view name) {
    auto bytes = vfs.read(name);
    if (!bytes) return std::nullopt;
    auto db = zvk_formats::formotion::parse(*bytes);
    if (!db) return std::nullopt;
    return std::move(*db);
}

// The folder without its last slash, as "teams/England" for "teams/England/team_1.cli", or empty
// when there is none. It is a view into `script` and must not outlive it.
std::string_view script_folder(std::string_view script) {
    const auto slash = script.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : script.substr(0, slash);
}

// ZVK_MOMENTUM wins over the settings when it holds a finite number, so 0 there turns momentum off
// even if the setting is on. Other text falls through to the setting, which gives 15 or 0.
double momentum() {
    if (const char* text = std::getenv("ZVK_MOMENTUM"))
        // NaN or an infinity would reach every step; they count as no number.
        if (auto value = zvk_core::parse_f64(text); value && std::isfinite(*value)) return *value;
    return zvk_settings::Settings::load().gameplay.momentum ? 15.0 : 0.0;
}

}  // namespace

// The second part of the path, with either kind of slash: "teams/England/team_1.cli" gives
// "England". A path without a slash gives an empty name, and "a/b.cli" gives "b.cli" since no
// further slash ends it.
std::string tuning_team(std::string_view script) {
    const auto first = script.find_first_of("/\\");
    if (first == std::string_view::npos) return {};
    const std::string_view rest = script.substr(first + 1);
    return std::string(rest.substr(0, rest.find_first_of("/\\")));
}

zvk_core::Result<Built, std::string> new_match(const Vfs& vfs, const std::array<std::string, 2>& teams,
                                               std::string_view stadium, std::string_view folder, std::uint32_t seed) {
    Console console;
    // The order of the scripts matters, since they run on one console and a later one can replace
    // what an earlier one set: autoexec, each team with its tuning, the stadium, the challenge,
    // then the packs' general tuning.
    run_data_script(console, vfs, "root/CLI/autoexec.cli");
    const zvk_packs::Stack& stack = zvk_packs::current();
    for (std::size_t t = 0; t < 2; ++t) {
        // Set before the team's scripts run, so that they find the console on their own team. It
        // stays at 1 after the loop.
        console.team = t;
        run_data_script(console, vfs, teams[t]);
        for (const auto& path : stack.team_tuning(tuning_team(teams[t]))) run_pack_script(console, path);
    }

    const std::string gfx = fmt::format("stadium/{}/gfx/", stadium);
    // These files are optional: they are looked for first, so a stadium without them causes no
    // message.
    for (const std::string& name : {fmt::format("stadium/{}/game/match.cli", stadium), gfx + "whisket.cli"})
        if (vfs.exists(name)) run_data_script(console, vfs, name);

    std::vector<std::string> splines;
    // Both sides are lowered for the comparison, so a folder spelt in another case still matches,
    // while the name is kept as the Vfs gave it.
    const std::string gfx_lower = zvk_core::ascii_lower(gfx);
    for (const std::string& name : vfs.with_extension("qsp"))
        if (zvk_core::ascii_lower(name).starts_with(gfx_lower)) splines.push_back(name);
    // Just the first name is used below, and sorting makes that choice independent of the order in
    // which the Vfs lists them.
    std::sort(splines.begin(), splines.end());

    const std::string challenge = fmt::format("match/{}/Challenge.cli", folder);
    if (vfs.exists(challenge)) run_data_script(console, vfs, challenge);
    // Run after the game's own scripts, so that a pack's tuning has the last word.
    for (const auto& path : stack.tuning_scripts()) run_pack_script(console, path);

    std::vector<std::string> gameplay;
    for (auto pack = stack.packs.rbegin(); pack != stack.packs.rend(); ++pack)
        if (pack->manifest.kind == zvk_packs::Kind::Gameplay)
            gameplay.push_back(fmt::format("{} {}", pack->manifest.id, pack->manifest.version));
    if (!gameplay.empty()) say(fmt::format("gameplay packs: {}", fmt::join(gameplay, ", ")));

    // Made after the last script has run, because the console is what the match is built from.
    zvk_sim::world::Match match(console, seed);

    // The stadium's own map is tried first and sum_fe's after it. The first that parses with
    // finite heights ends the loop, and if neither does the match goes on without this call.
    for (const std::string& name : {gfx + "heightmap.csv", std::string("stadium/sum_fe/gfx/heightmap.csv")}) {
        auto maps = height_maps(vfs, name);
        if (!maps) continue;
        (void)match.use_height_maps(*maps);
        break;
    }

    // A file whose first spline has no points would give a race without a
    // course, so it counts as no file at all.
    std::optional<zvk_formats::qsp::Spline> first;
    if (!splines.empty()) {
        auto bytes = vfs.read(splines.front());
        // Unlike the other data, a spline file that is listed but can't be read or parsed ends the
        // setup with an error.
        if (!bytes) return tl::make_unexpected(bytes.error().text());
        auto qsp = zvk_formats::qsp::Qsp::parse(*bytes);
        if (!qsp) return tl::make_unexpected(fmt::format("{}: {}", splines.front(), qsp.error().text()));
        if (!qsp->splines.empty() && !qsp->splines.front().points.empty()) first = qsp->splines.front();
    }
    if (first)
        match.use_spline(zvk_sim::spline::Spline::from_qsp(*first, match.race_rules.seeker.spline_base_scale));
    else
        say(fmt::format("no .qsp under {}: the Seeker game has no race", gfx));

    const std::string own = fmt::format("match/{}/formotionDB.txt", folder);
    auto shared = database(vfs, own);
    // A folder without a usable database of its own borrows the one of skyhp.
    if (!shared) shared = database(vfs, "match/skyhp/formotionDB.txt");
    if (!shared) {
        say(fmt::format("{} not found: off-ball chasers use the placeholder movement", own));
    } else if (zvk_core::ascii_lower(folder) == "skyhp") {
        // In skyhp each team may bring a database from the folder of its script.
        std::array<std::optional<zvk_formats::formotion::Database>, 2> dbs;
        for (std::size_t t = 0; t < 2; ++t)
            dbs[t] = database(vfs, fmt::format("{}/formotionDB.txt", script_folder(teams[t])));
        // A team without a usable database is passed as null beside the shared one.
        match.use_formotions(*shared, {dbs[0] ? &*dbs[0] : nullptr, dbs[1] ? &*dbs[1] : nullptr});
    } else {
        match.use_formotions(*shared);
    }

    const std::string desc_name = fmt::format("match/{}/matchdesc.txt", folder);
    // A missing description is passed over silently, while one that does not parse is reported; in
    // both cases the match is still built.
    if (auto bytes = vfs.read(desc_name)) {
        auto desc = zvk_formats::matchdesc::MatchDesc::parse(*bytes);
        if (desc) match.use_description(*desc);
        else say(fmt::format("{}: {}", desc_name, desc.error().text()));
    }

    // Set before the toss starts, so the match has its momentum from the first step.
    match.momentum = momentum();
    match.start_toss();
    // Both are moved into the result, so neither local may be used after this.
    return Built{std::move(match), std::move(console)};
}

// Resets both of the team's states along with setting the flag, so that play under human control
// doesn't begin from what the team was doing before.
void make_human(zvk_sim::world::Team& team) {
    team.human = true;
    team.human_state.reset();
    team.state.reset();
}

}  // namespace zvk_game::sim
