#pragma once
// The `textures` command: every texture one stadium's models use, as PNG
// files for a pack author to paint over, with the texture list that draws
// them in the textures' place. PNGs already there are never overwritten.

#include <string>
#include <string_view>

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::textures {

// "lightmaps/{base}.png" for a base beginning "lm_" in any letter case,
// else "{base}.png"; the base is the name's last part without its trailing
// ".fsh" endings.
std::string png_name(std::string_view texture);

// Ends the process through `fail` on a model that does not load, no
// texture at all, or a file that cannot be written.
void textures(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game::textures
