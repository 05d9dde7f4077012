#pragma once
// The HUD editor's texture lists, as far as the editor's value upkeep needs
// them: a team folder's colour. A stand-in until the texture browser is
// built: it knows the colours put into it and no texture names.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zvk_assets::vfs {
class Vfs;
}

namespace zvk_studio::textures {

struct Textures {
    std::map<std::string, std::array<float, 3>, std::less<>> colours;  // team folder -> red, green, blue

    static Textures create(const zvk_assets::vfs::Vfs&) { return {}; }

    std::optional<std::array<float, 3>> team_colour(std::string_view team) const {
        auto it = colours.find(team);
        if (it == colours.end())
            return std::nullopt;
        return it->second;
    }
};

}  // namespace zvk_studio::textures
