/*
 * Checks that init_packs gives the enabled packs' movie folders in the profile's order, in a child
 * process that reports the comparison through its exit status.
 */
#include "zvk_game/program/pack_start.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// The pack stack is built once per process: the check runs in a fresh one.
TEST(InitPacksDeathTest, APacksMoviesFolderBecomesTheMovieDefault) {
    // The threadsafe style starts the test binary again for the child instead of just forking, so
    // the lines up to EXPECT_EXIT run in parent and child alike.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zvk_testing::TempDir t;
    const fs::path packs = t.path() / "packs";
    zvk_testing::write_pack(packs / "top.pack", {.id = "top.pack"});
    zvk_testing::write_pack(packs / "mid.pack", {.id = "mid.pack"});
    zvk_testing::write_pack(packs / "low.pack", {.id = "low.pack"});
    zvk_testing::write_file(packs / "top.pack", "movies/intro.mp4");
    zvk_testing::write_file(packs / "mid.pack", "MOVIES/intro.mp4");
    zvk_testing::write_file(packs / "low.pack", "movies/outro.mp4");
    const fs::path profile = zvk_testing::write_file(
        t.path(), "profile.ron",
        zvk_testing::profile_ron({.packs_dir = packs.string(),
                                  .packs = {{"top.pack", true}, {"mid.pack", true}, {"low.pack", true}}}));
    // mid.pack is enabled but absent here: its folder is "MOVIES", and the name has to be "movies"
    // in that letter case.
    const std::vector<fs::path> wanted = {packs / "top.pack/movies", packs / "low.pack/movies"};
    const auto check = [&] {
        const bool right = zvk_game::init_packs(profile, false).movie_dirs == wanted;
        std::error_code ec;
        fs::remove_all(t.path(), ec);  // _exit leaves the folder's owner unwound
        ::_exit(right ? 0 : 1);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

}  // namespace
