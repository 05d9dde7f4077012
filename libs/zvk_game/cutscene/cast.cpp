#include "zvk_game/cutscene/cast.hpp"

#include <charconv>

#include <fmt/format.h>

#include "zvk_core/text.hpp"

namespace zvk_game::cutscene {
namespace {

using zvk_core::ascii_lower;
using zvk_core::eq_ignore_ascii_case;

std::vector<std::string_view> slots_of(std::string_view role) {
    // Roles are compared exactly, in capitals; an unknown one gives no slots and so no model.
    if (role == "SEEKER") return {"seeker"};
    if (role == "KEEPER") return {"keeper"};
    if (role == "BEATER") return {"beater1", "beater2"};
    if (role == "CHASER") return {"chaser1", "chaser2", "chaser3"};
    return {};
}

std::optional<std::string> existing(const zvk_assets::vfs::Vfs& vfs, std::string path) {
    if (vfs.exists(path)) return path;
    return std::nullopt;
}

std::optional<std::string_view> value(const zvk_formats::cs_script::Block* block, std::string_view key) {
    if (!block) return std::nullopt;
    return block->get(key);
}

bool other_team(const zvk_formats::cs_script::Block* block) { return value(block, "TEAMCODE_TYPE") == "eOTHER_TEAM"; }

// The index a TEAM name's text after its six role letters gives.
std::uint64_t name_index(std::string_view rest) {
    // Names count from 1 and slots from 0: "2" gives 1 and "+3" gives 2. Nothing, 0, trailing
    // letters or a number too large give 0.
    if (rest.empty() || rest == "+" || rest == "-") return 0;
    // `from_chars` does not accept a leading plus.
    if (rest.front() == '+') rest.remove_prefix(1);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (rest.empty() || ec != std::errc{} || end != rest.data() + rest.size()) return 0;
    return n == 0 ? 0 : n - 1;
}

// A "TEAM..." character name: (team, role, index), or none when the name
// names no role (including when it does not begin with TEAM).
struct Named {
    bool first = false;
    std::string role;
    std::uint64_t index = 0;
};
std::optional<Named> team_name(std::string_view name) {
    // Needs at least four characters, which `resolve` checks before the call. "TEAM1_CHASER2"
    // leaves "1_CHASER2": the first team, role CHASER, index 1. Any digit but 1 means the second
    // team.
    std::string_view rest = name.substr(4);
    Named named;
    named.first = !rest.empty() && rest.front() == '1';
    if (!rest.empty()) rest.remove_prefix(1);
    while (!rest.empty() && rest.front() == '_') rest.remove_prefix(1);
    if (rest.size() < 6) return std::nullopt;
    for (std::string_view role : {"SEEKER", "KEEPER", "BEATER", "CHASER"}) {
        // Keeps the spelling of the list, since `slots_of` compares in capitals.
        if (eq_ignore_ascii_case(rest.substr(0, 6), role)) named.role = role;
    }
    if (named.role.empty()) return std::nullopt;
    named.index = name_index(rest.substr(6));
    return named;
}

}  // namespace

std::optional<std::string> csmodel(const zvk_assets::vfs::Vfs& vfs, std::string_view name) {
    const std::string lower = ascii_lower(name);
    return existing(vfs, fmt::format("root/csmodels/{0}/{0}.fpm", lower));
}

// Each entry holds the number to hand out next, so a new pair returns 0 and is stored with 1.
std::uint64_t nth(Counters& counters, std::string_view team, std::string_view role) {
    for (auto& [t, r, next] : counters) {
        if (t == team && r == role) return next++;
    }
    counters.emplace_back(std::string(team), std::string(role), 1);
    return 0;
}

std::optional<std::string> model_for(const zvk_assets::vfs::Vfs& vfs, const Cast& cast, const Teams& teams,
                                     std::string_view team, std::string_view role, std::uint64_t index) {
    const std::vector<std::string_view> all = slots_of(role);
    std::vector<std::string_view> names;
    for (const auto name : all) {
        // The featured player is left out so that another actor does not appear as the same
        // person.
        if (!(cast.featured && team == teams.first && name == *cast.featured)) names.push_back(name);
    }
    // A role with one slot, such as the seeker, would be empty once that player is featured, so
    // the full list is used again.
    if (names.empty()) names = all;
    if (names.empty()) return std::nullopt;
    // The index wraps round the slots left: with chaser2 featured, index 2 of two names gives
    // chaser1.
    return existing(vfs, fmt::format("teams/{}/{}.fpm", team, names[index % names.size()]));
}

std::optional<std::string> resolve(const zvk_assets::vfs::Vfs& vfs, const Teams& teams, const Cast& cast,
                                   Counters& counters, const Who& who) {
    const auto* block = who.block;
    if (block) {
        for (std::string_view key : {"GENERAL_PROP_MODEL_NAME", "GENERAL_FLYER_MODEL_NAME", "MODEL_NAME"}) {
            const auto name = block->get(key);
            // The first name that is set decides; if its file is missing, the actor gets no model
            // and nothing further is tried.
            if (name && !name->empty()) return csmodel(vfs, *name);
        }
    }
    const std::string_view type = value(block, "CHARACTER_TYPE").value_or("");
    if (block) {
        if (type == "eREFEREE") return csmodel(vfs, cast.referee.value_or("referee"));
        if (type == "eGOAL_SCORER" || type == "eCONTROLLED_CHARACTER") {
            const bool other = other_team(block);
            const auto& slot = other ? cast.other_featured : cast.featured;
            if (slot) return existing(vfs, fmt::format("teams/{}/{}.fpm", other ? teams.second : teams.first, *slot));
            // Without a slot the actor goes on as one without a type.
        }
        if (type == "eCROWD_SUPPORTER") {
            const std::uint64_t i = nth(counters, "", "eCROWD_SUPPORTER");
            // Only two supporters can be cast, and later ones get no model, whereas a commentator
            // without a name falls back to "vyk_com".
            if (i < 2 && cast.supporters[i]) return csmodel(vfs, *cast.supporters[i]);
            return std::nullopt;
        }
        if (type == "eCROWD_COMMENTATOR") {
            const std::uint64_t i = nth(counters, "", "eCROWD_COMMENTATOR");
            if (i < 2 && cast.commentators[i]) return csmodel(vfs, *cast.commentators[i]);
            return csmodel(vfs, "vyk_com");
        }
    }
    if (who.character.size() >= 4 && eq_ignore_ascii_case(who.character.substr(0, 4), "TEAM")) {
        const auto named = team_name(who.character);
        // A TEAM name without a known role ends here, whatever type the block gives.
        if (!named) return std::nullopt;
        return model_for(vfs, cast, teams, named->first ? teams.first : teams.second, named->role, named->index);
    }
    if (block) {
        for (auto [kind, role] : {std::pair{"eSEEKER", "SEEKER"}, {"eKEEPER", "KEEPER"}, {"eBEATER", "BEATER"},
                                  {"eCHASER", "CHASER"}}) {
            if (type != kind) continue;
            const std::string& team = other_team(block) ? teams.second : teams.first;
            // Counted for each team and role, so two eBEATER actors of one team become beater1 and
            // beater2. Actors with a TEAM name do not move these counters.
            return model_for(vfs, cast, teams, team, role, nth(counters, team, role));
        }
        for (auto [kind, ball] : {std::pair{"eLOBBET", "lobbet"}, {"eRAMMET", "rammet"}, {"eWHISKET", "whisket"}}) {
            if (type == kind) return csmodel(vfs, ball);
        }
    }
    // For an actor nothing above has settled: always index 0 of the first team, so chaser1, or
    // chaser2 when chaser1 is featured.
    const bool seeker = who.set_key == "sma" || who.set_key == "sml";
    return model_for(vfs, cast, teams, teams.first, seeker ? "SEEKER" : "CHASER", 0);
}

}  // namespace zvk_game::cutscene
