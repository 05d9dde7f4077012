#pragma once
// The HUD editor's one texture cache: which HUD textures and which teams
// the game data offers (from the file system's index alone), each texture
// decoded and registered with the GUI the first time it is asked for, and
// each team's bar colour worked out once. Both maps only grow, and a name
// that failed once is not tried again, so every call after the first is a
// look-up. GUI thread only.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/context.hpp"

namespace zvk_assets::vfs {
class Vfs;
}

namespace zvk_studio::textures {

struct Tex {
    gui::TextureHandle handle;
    std::array<std::uint32_t, 2> size{0, 0};  // of the first image, in pixels
};

struct Textures {
    std::vector<std::string> banks;  // root/HUD's ".fsh" names without the ending
    std::vector<std::string> teams;  // team folders with a bar texture
    const zvk_assets::vfs::Vfs* data = nullptr;
    std::map<std::string, std::optional<Tex>, std::less<>> textures;
    std::map<std::string, std::optional<std::array<float, 3>>, std::less<>> colours;

    // Reads only the index of `vfs`, which outlives the cache.
    static Textures create(const zvk_assets::vfs::Vfs& vfs);

    // A HUD texture name, or a game-data path without its ".fsh".
    const Tex* get(gui::Context& context, std::string_view name);
    // Red, green and blue, 0 to 1, of the team's bar texture.
    std::optional<std::array<float, 3>> team_colour(std::string_view team);
};

// The ASCII-lower-case copy that both lists sort and compare by.
std::string lower(std::string_view text);

}  // namespace zvk_studio::textures
