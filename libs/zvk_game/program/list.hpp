#pragma once
// The `list` command: the game data's names with given extensions.

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game {

// For each word in turn, leading dots dropped, every normalised name that
// ends in "." and the word (any letter case), one a line, in index order.
void list(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game
