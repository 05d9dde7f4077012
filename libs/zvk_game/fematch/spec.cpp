/*
 * Builds the description of a match by picking words out of folder paths. A name is hashed into a
 * data-store key, the value found there picks a load set, and that set's package and folder pairs
 * are searched in order for the first that fits. Words that choose a place, a team or a
 * description come out in lower case, while music and sound names keep the case of the path. Every
 * search that finds nothing falls back to a fixed word, except the sounds, which stay unset.
 */
#include "zvk_game/fematch/spec.hpp"

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/disc/packages.hpp"
#include "zvk_game/audio/router.hpp"

namespace zvk_game::fematch {

namespace {

using zvk_core::ascii_lower;
using zvk_core::eq_ignore_ascii_case;
using zvk_formats::flow::LoadSet;
using Pair = std::pair<std::string, std::string>;

// The pointer leads into the set itself, so it lasts only while the flow's load sets stay
// unchanged. A null set gives null, which lets callers pass the result of load_set_of unchecked.
const Pair* first_of_package(const LoadSet* set, std::string_view package) {
    if (!set) return nullptr;
    for (const Pair& pair : set->entries)
        if (eq_ignore_ascii_case(pair.first, package)) return &pair;
    return nullptr;
}

std::string team_word(const LoadSet* set, std::string_view otherwise) {
    if (set)
        for (const auto& [package, folder] : set->entries) {
            const std::string lower = ascii_lower(folder);
            // The match ignores case and needs the back slash, so a folder of just "teams" is
            // passed over.
            if (lower.size() < 6 || !lower.starts_with("teams\\")) continue;
            return second_word(folder).value_or(std::string(otherwise));
        }
    return std::string(otherwise);
}

}  // namespace

std::optional<std::uint32_t> stored_key(const zvk_frontend::session::Flow& flow, std::uint32_t key) {
    return flow.host.datastore_u32(flow.vm.memory, key);
}

std::optional<std::uint32_t> stored(const zvk_frontend::session::Flow& flow, std::string_view name) {
    return stored_key(flow, zvk_formats::flow::name_hash(name));
}

const LoadSet* load_set_of(const zvk_frontend::session::Flow& flow, std::string_view name) {
    return zvk_frontend::disc::load_set(flow.load_sets, stored(flow, name).value_or(0));
}

std::optional<std::string> second_word(std::string_view folder) {
    const std::size_t first = folder.find('\\');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view rest = folder.substr(first + 1);
    // Without another back slash find gives npos, and substr then takes all the rest: "a\Bc" gives
    // "bc".
    return ascii_lower(rest.substr(0, rest.find('\\')));
}

std::string_view last_piece(std::string_view folder) {
    const std::size_t last = folder.rfind('\\');
    return last == std::string_view::npos ? folder : folder.substr(last + 1);
}

arena::MatchSpec spec(const zvk_frontend::session::Flow& flow) {
    arena::MatchSpec out;
    const LoadSet* stadium = load_set_of(flow, "StadiumLoadSet");
    std::optional<std::string> place, hoops;
    if (stadium)
        for (const auto& [package, folder] : stadium->entries) {
            if (!ascii_lower(folder).ends_with("\\gfx")) continue;
            std::optional<std::string> word = second_word(folder);
            if (!word) continue;
            // Place and hoops share the "\gfx" entries and are told apart by their word alone.
            // Each keeps its first hit, so later entries change nothing.
            std::optional<std::string>& slot = word->starts_with("hoop") ? hoops : place;
            if (!slot) slot = std::move(word);
        }
    // Must be set before the music, whose fallback is looked up from this word.
    out.stadium = place.value_or("england");
    out.hoops = hoops.value_or("hoopnorm");
    out.teams = {team_word(load_set_of(flow, "Team1LoadSet"), "england"),
                 team_word(load_set_of(flow, "Team2LoadSet"), "france")};
    out.skill = stored(flow, "SkillLevel").value_or(0) & 0xFF;
    // An empty last piece is the music's name too: the flow named no set.
    if (const Pair* music = first_of_package(stadium, "music"))
        out.music = std::string(last_piece(music->second));
    else
        out.music = audio::match_score(out.stadium);
    if (stadium)
        for (const auto& [package, folder] : stadium->entries)
            if (eq_ignore_ascii_case(package, "audio") && folder.find("tadium") != std::string::npos) {
                out.sounds = fmt::format("Audio/Stadium/{}", last_piece(folder));
                break;
            }
    const Pair* desc = first_of_package(load_set_of(flow, "MatchDescLoadSet"), "matchdesc");
    out.desc = desc ? second_word(desc->second).value_or("skyhp") : "skyhp";
    return out;
}

}  // namespace zvk_game::fematch
