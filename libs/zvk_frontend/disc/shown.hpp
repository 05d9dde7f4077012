#pragma once
// One decoded front-end picture as the front end shows it, and the two
// free helpers the painter and the cache use on it.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "zvk_assets/remaster.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_vrell/draw/list.hpp"

namespace zvk_frontend::disc {

// Width then height, in the old game's bank (a pack image's own size).
using OldSize = std::pair<std::uint16_t, std::uint16_t>;

struct Shown {
    zvk_assets::texture::Texture texture;
    // Width / height of a remastered replacement; a crop carries its source's.
    std::optional<float> aspect;
    OldSize old_size{};
    // The levels are a whole chain made for the picture (upload them all);
    // false for an old texture, whose level 0 alone is uploaded.
    bool full_chain = false;
};

// One disc texture with its remastered replacement laid over it; none when
// the old texture can't be read. Prints the replacement's line.
std::optional<Shown> load_texture(const zvk_assets::vfs::Vfs& vfs, const zvk_assets::remaster::Remastered* remastered,
                                  std::string_view name);

// A pack's picture file with its whole chain; none (with a line) when it
// doesn't decode or is too large for an old size.
std::optional<Shown> load_pack_picture(std::string_view path);

using Corners = std::array<zvk_vrell::draw::F2, 4>;

// The largest centred quad of the picture's proportions inside a sprite's
// quad. Corners are 512 x 512 screen units: top-left, end of the top edge,
// end of the left edge, opposite corner; width and height are the pixels
// of the area the screen is drawn into.
Corners keep_shape(const Corners& corners, std::uint32_t width, std::uint32_t height, float aspect);

}  // namespace zvk_frontend::disc
