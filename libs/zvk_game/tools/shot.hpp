#pragma once
// The `shot` command: the viewer's scene rendered once off screen at a
// chosen time and camera, written as a PNG file.

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game {

// Returns after "wrote {path}"; every failure ends through `fail`, a
// missing --out (after rendering) or a camera value that is not finite
// through `usage` (the command line refuses a --size side of 0).
void shot(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game
