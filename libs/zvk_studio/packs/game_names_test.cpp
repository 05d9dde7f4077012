/*
 * Runs the name filters on short made-up path lists, so no game data is needed.
 */
#include "zvk_studio/packs/game_names.hpp"

#include <gtest/gtest.h>

namespace zvk_studio::packs {
namespace {

using Names = std::vector<std::string>;

// "movies/..tgq" and "movies/...tgq" lose their extension and become "." and "..", which could not
// name a file.
TEST(GameNames, MoviesSortIgnoringCaseAndKeepOnlyPlainNames) {
    const Names paths = {"movies/Intro.TGQ", "other/intro.tgq", "movies/cup.tgq", "movies/.tgq",
                         "movies/..tgq",     "movies/...tgq",   "a\\b.tgq",       "movies/readme.txt"};
    EXPECT_EQ(game_movies(paths), (Names{"cup", "Intro"}));
}

// Byte order puts capitals first, hence "Zeta" before "alpha".
TEST(GameNames, StadiumsComeFromTheirSceneryModel) {
    const Names paths = {"Stadium/Zeta/GFX/Stadium.FPM", "stadium/alpha/gfx/stadium.fpm", "stadium/alpha/gfx/stadium.fpm",
                         "stadium/beta/gfx/other.fpm",   "stadium/../gfx/stadium.fpm",   "stadium/a\\b/gfx/stadium.fpm",
                         "stadium//gfx/stadium.fpm",     "x/stadium/c/gfx/stadium.fpm"};
    EXPECT_EQ(game_stadiums(paths), (Names{"Zeta", "alpha"}));
}

// "a/x.fsh" comes before "A/X.fsh" in the input, and the stable sort keeps it that way.
TEST(GameNames, TexturesAndModelsKeepTheFirstSpelling) {
    EXPECT_EQ(game_textures({"b.FSH", "a/x.fsh", "A/X.fsh", ".fsh", "c.fpm"}), (Names{".fsh", "a/x.fsh", "b.FSH"}));
    EXPECT_EQ(models::game_models({"b.fpm", "A.FPM", "a.fpm", "c.fsh"}), (Names{"A.FPM", "b.fpm"}));
}

}  // namespace
}  // namespace zvk_studio::packs
