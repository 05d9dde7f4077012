#pragma once
// The Textures tab: the game's texture banks beside the pack's PNG
// replacements, with export, replace and take-out. Every action writes the
// pack folder at once; the PNG shown is read again when it changes on disk,
// so that painting it in another program shows here.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/input.hpp"
#include "zvk_studio/packs/pack_editor.hpp"

namespace gui {
class Context;
}

namespace zvk_studio::packs {

// The indices of the game's texture names that pass the tab's filter (in
// any letter case) and its "Only the pack's" flag.
std::vector<std::size_t> passing_textures(const PackEditor& editor);

// The points a picture is drawn at: its larger side 256, magnified at most
// four times.
gui::Vec2 shown_size(std::uint32_t width, std::uint32_t height);

// Whether a replacement's proportions differ from the game picture's by
// more than 0.01.
bool proportions_differ(std::uint32_t game_width, std::uint32_t game_height, std::uint32_t pack_width,
                        std::uint32_t pack_height);

// The tab's body, drawn while a pack is open.
void textures(gui::Context& context, PackEditor& editor);

}  // namespace zvk_studio::packs
