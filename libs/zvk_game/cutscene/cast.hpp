#pragma once
// Which model file each cutscene actor is drawn with. The old data holds no
// model per actor: a script names characters by name and type, and these
// rules pick a cutscene model of its own, one the caller's cast names, a
// ball or referee, or a player model of one of the two teams.
//
// Keeps no state between loads; the counters live for one load.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_formats/cs_script.hpp"

namespace zvk_game::cutscene {

// The model names a caller hands to a cutscene's loading; all optional.
struct Cast {
    std::optional<std::string> referee;
    std::array<std::optional<std::string>, 2> commentators;
    std::array<std::optional<std::string>, 2> supporters;
    std::optional<std::string> featured;        // slot name of the first team's featured player
    std::optional<std::string> other_featured;  // the same for the second team
    bool operator==(const Cast&) const = default;
};

// The two team folders: the first is the one the cutscene is about.
struct Teams {
    std::string first;
    std::string second;
};

// (team, role, next index), in order of first use.
using Counters = std::vector<std::tuple<std::string, std::string, std::uint64_t>>;

// "root/csmodels/{name}/{name}.fpm" (lower case) when the data holds it.
std::optional<std::string> csmodel(const zvk_assets::vfs::Vfs& vfs, std::string_view name);

// The pair's next index, counted from 0.
std::uint64_t nth(Counters& counters, std::string_view team, std::string_view role);

// The team's player model for an upper-case role ("SEEKER", "KEEPER",
// "BEATER", "CHASER") and an index that wraps over the role's slots; the
// first team's featured slot is kept out unless it is the only one.
std::optional<std::string> model_for(const zvk_assets::vfs::Vfs& vfs, const Cast& cast, const Teams& teams,
                                     std::string_view team, std::string_view role, std::uint64_t index);

// What one actor inputs to its resolution.
struct Who {
    std::string_view character;                               // its ROLE block's CHARACTER
    const zvk_formats::cs_script::Block* block = nullptr;     // its CHARACTER block, when there is one
    std::string_view set_key;                                 // the key of the set holding its clip
};

// The actor's model path, or none.
std::optional<std::string> resolve(const zvk_assets::vfs::Vfs& vfs, const Teams& teams, const Cast& cast,
                                   Counters& counters, const Who& who);

}  // namespace zvk_game::cutscene
