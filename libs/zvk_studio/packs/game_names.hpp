#pragma once
// The game's own names that the content tabs offer, gathered from the game
// data's index once.

#include <string>
#include <vector>

namespace zvk_assets::vfs {
class Vfs;
}

namespace zvk_studio::packs {

// The texture banks (".fsh"), as the data spells them, sorted ignoring
// letter case; of names equal but for case the first is kept.
std::vector<std::string> game_textures(const std::vector<std::string>& paths);
// The movies' names (".tgq" files without folder or extension), sorted and
// kept once in the same way. Names that could not be a file name inside a
// pack (empty, "." or "..", holding "/" or "\") are left out.
std::vector<std::string> game_movies(const std::vector<std::string>& paths);
// The names of "stadium/{name}/gfx/stadium.fpm" in any letter case, in
// byte order, each once; names that could not be a folder name are left out.
std::vector<std::string> game_stadiums(const std::vector<std::string>& paths);

namespace models {
// The game's model files (".fpm" in any case), sorted ignoring case, each
// kept once.
std::vector<std::string> game_models(const zvk_assets::vfs::Vfs& vfs);
std::vector<std::string> game_models(const std::vector<std::string>& paths);
}  // namespace models

}  // namespace zvk_studio::packs
