#pragma once
// The game program's entry: the command line, the game data with the
// packs' and the --mods overlays, then the command its word names.

namespace zvk_game {

// Returns 0 when the command returns; every other ending leaves through
// `fail` (status 1), `usage` (status 2) or the help exit (status 0).
int main(int argc, char** argv);

}  // namespace zvk_game
