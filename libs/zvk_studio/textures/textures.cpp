/*
 * Lists the HUD banks and team folders found in the game data, and keeps decoded textures and team
 * colours by name. create() fills the lists from paths alone and remembers the file system, which
 * get() and team_colour() later load from on demand. Both store failures as empty entries, so a
 * name is loaded at most once per map.
 */
#include "zvk_studio/textures/textures.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_hud/frame.hpp"

namespace zvk_studio::textures {

namespace {

// Text without the character comes back whole, so a bare file name works as well as a path.
std::string_view after_last(std::string_view text, char c) {
    const auto at = text.rfind(c);
    return at == std::string_view::npos ? text : text.substr(at + 1);
}

// Names that differ only in case compare equal, and the stable sort leaves those in the order they
// were found.
void sort_lower(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
}

}  // namespace

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

Textures Textures::create(const zvk_assets::vfs::Vfs& vfs) {
    Textures made;
    made.data = &vfs;
    for (const std::string& entry : vfs.list_dir("root/HUD")) {
        const std::string_view file = after_last(entry, '/');
        const auto dot = file.rfind('.');
        // The last dot decides: "x.FSH" is listed as "x", while "x.fsh.bak" ends in "bak" and is
        // skipped.
        if (dot == std::string_view::npos || lower(file.substr(dot + 1)) != "fsh")
            continue;
        made.banks.emplace_back(file.substr(0, dot));
    }
    sort_lower(made.banks);

    for (const std::string& path : vfs.paths()) {
        const auto first = path.find('/');
        if (first == std::string::npos)
            continue;
        const auto second = path.find('/', first + 1);
        // Keeps paths with exactly two slashes, so a bar texture in a deeper folder does not count
        // as a team's.
        if (second == std::string::npos || path.find('/', second + 1) != std::string::npos)
            continue;
        if (lower(path.substr(0, first)) != "teams" || lower(path.substr(second + 1)) != "zvk_gui_whisketbar.fsh")
            continue;
        // For "teams/Wales/zvk_gui_whisketbar.FSH" the slashes are at 5 and 11, so this takes 5
        // characters from 6: "Wales".
        made.teams.push_back(path.substr(first + 1, second - first - 1));
    }
    sort_lower(made.teams);
    // unique() only drops neighbours that are equal, so it has to follow the sort. It compares
    // exact spelling, case included.
    made.teams.erase(std::unique(made.teams.begin(), made.teams.end()), made.teams.end());
    return made;
}

const Tex* Textures::get(gui::Context& context, std::string_view name) {
    // An entry that holds no texture is a remembered failure and gives null without another load.
    if (auto it = textures.find(name); it != textures.end())
        return it->second ? &*it->second : nullptr;
    std::optional<Tex> tex;
    if (data) {
        auto loaded = zvk_assets::texture::load(*data, zvk_hud::texture_path(name));
        if (loaded && !loaded->levels.empty()) {
            auto handle = context.load_texture(std::string(name), loaded->width, loaded->height,
                                               loaded->levels.front(), gui::TextureOptions{});
            if (handle)
                tex = Tex{std::move(*handle), {loaded->width, loaded->height}};
        }
    }
    // Stored even when empty. Map nodes do not move as the map grows, so pointers handed out
    // earlier stay valid.
    auto& kept = textures.emplace(std::string(name), std::move(tex)).first->second;
    return kept ? &*kept : nullptr;
}

std::optional<std::array<float, 3>> Textures::team_colour(std::string_view team) {
    if (auto it = colours.find(team); it != colours.end())
        return it->second;
    std::optional<std::array<float, 3>> colour;
    if (data) {
        const std::string path = zvk_hud::texture_path(fmt::format("teams/{}/ZVK_GUI_WhisketBar", team));
        if (auto bar = zvk_assets::texture::load(*data, path); bar && !bar->levels.empty())
            colour = zvk_hud::team_colour(bar->levels.front(), bar->width);
    }
    // An unreadable bar is remembered as no colour, just as get() remembers a failed texture.
    colours.emplace(std::string(team), colour);
    return colour;
}

}  // namespace zvk_studio::textures
