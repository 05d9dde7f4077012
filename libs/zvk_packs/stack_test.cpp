/*
 * Checks the stack's order, its findings and its lookups against pack folders written to temporary
 * directories. The `LibraryStack` tests share a fixture that writes a library, reads its profile
 * and builds a stack with alpha on top, beta in the middle and gamma at the bottom. The plain
 * `Stack` tests write small packs of their own or use an empty stack. Expected values are whole
 * paths, so they check both which pack answers and how the name is spelt on disk.
 */
#include "zvk_packs/stack.hpp"

#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/temp_dir.hpp"
#include "testing/test_library.hpp"

namespace zvk_packs {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;
using zvk_testing::write_file;
using zvk_testing::write_pack;

// GoogleTest makes a new fixture for each test, so no test sees another's files. `tmp` is declared
// first and therefore destroyed last, after the members built from its folder.
class LibraryStack : public ::testing::Test {
protected:
    void SetUp() override {
        lib = zvk_packs_testing::write_test_library(tmp.path());
        auto profile = Profile::read(lib.profile);
        // A fatal failure here returns before `*profile` is read, and GoogleTest then skips the
        // test body.
        ASSERT_TRUE(profile) << profile.error().text();
        // Kept to compare with `stack.profile`; `from_profile` takes its argument by value and
        // moves from its own copy.
        read = *profile;
        stack = Stack::from_profile(*profile, lib.profile);
    }

    zvk_testing::TempDir tmp;
    zvk_packs_testing::TestLibrary lib;
    Profile read;
    Stack stack;
};

TEST_F(LibraryStack, FindingsAndOrder) {
    EXPECT_EQ(stack.findings, zvk_packs_testing::expected_findings(lib));
    // Fatal on a wrong size, because the lines below index the vector.
    ASSERT_EQ(stack.packs.size(), 3u);
    EXPECT_EQ(stack.packs[0].dir, lib.alpha);
    EXPECT_EQ(stack.packs[1].dir, lib.beta);
    EXPECT_EQ(stack.packs[2].dir, lib.gamma);
    EXPECT_EQ(stack.profile, read);
    EXPECT_EQ(stack.profile_path, lib.profile);
}

TEST_F(LibraryStack, SingleLookupsTakeTheTopmostPack) {
    EXPECT_EQ(stack.hud("scene.ron"), lib.alpha / "hud/scene.ron");
    // Alpha has "hud/scene.ron" but nothing under "hud/low", so the search falls through to gamma
    // at the bottom. The next line shows that a folder is an answer too.
    EXPECT_EQ(stack.hud("low/scene.ron"), lib.gamma / "hud/low/scene.ron");
    EXPECT_EQ(stack.hud("low"), lib.gamma / "hud/low");
    EXPECT_FALSE(stack.hud("Scene.ron"));  // HUD names keep their case
    EXPECT_EQ(stack.look("Brackmoor_Summer"), lib.alpha / "looks/brackmoor_summer.ron");
    EXPECT_FALSE(stack.look("other"));
    EXPECT_FALSE(stack.stadium("X"));  // the top pack's "x" is a file: lower packs are not asked
    EXPECT_EQ(stack.stadium("Y"), lib.beta / "stadiums/y");
    EXPECT_EQ(stack.screens(), lib.beta / "screens");
    // The slot turns "teams" into "players" and ".fpm" into ".glb", and the path that comes back
    // has the spelling on disk, here "Players". The line after it does the same with backslashes.
    EXPECT_EQ(stack.model("teams/CARWOR/keeper.fpm"), lib.beta / "Players/carwor/keeper.glb");
    EXPECT_EQ(stack.model("teams\\carwor\\seeker.fpm"), lib.gamma / "players/carwor/seeker.glb");
    EXPECT_FALSE(stack.model("teams/carwor/beater.fpm"));
}

TEST_F(LibraryStack, ListLookupsGoBottomUp) {
    EXPECT_EQ(stack.disc_overlays(), (Paths{lib.gamma / "disc", lib.beta / "disc", lib.alpha / "disc"}));
    EXPECT_EQ(stack.font_lists(), (Paths{lib.gamma / "fonts.txt", lib.alpha / "fonts.txt"}));
    // Packs without the item leave no gap or empty path in the list.
    EXPECT_EQ(stack.texture_lists(), (Paths{lib.beta / "textures/textures.txt"}));
    EXPECT_EQ(stack.screens_dirs(), (Paths{lib.beta / "screens"}));
    // Gamma's script comes before beta's, and within beta "a.CLI" comes before "b.cli"; the
    // extension's case does not matter.
    EXPECT_EQ(stack.tuning_scripts(),
              (Paths{lib.gamma / "tuning/g.cli", lib.beta / "tuning/a.CLI", lib.beta / "tuning/b.cli"}));
    EXPECT_EQ(stack.team_tuning("CARWOR"), (Paths{lib.beta / "tuning/teams/CarWor/k.cli"}));
    // The whole folder name has to match, so a name one letter short of "CarWor" finds nothing.
    EXPECT_EQ(stack.team_tuning("carwo"), Paths{});
}

TEST(Stack, ShaderFileIsFoundInAnyCase) {
    zvk_testing::TempDir tmp;
    write_file(tmp.path(), "post/grade.wgsl");
    EXPECT_EQ(Stack::shader_file(tmp.path(), "Post\\Grade.WGSL"), tmp.path() / "post/grade.wgsl");
    // "post" exists but is a folder, and a shader lookup answers with files.
    EXPECT_FALSE(Stack::shader_file(tmp.path(), "post"));
    // A name that climbs out of the folder with ".." finds nothing.
    EXPECT_FALSE(Stack::shader_file(tmp.path(), "..\\post\\grade.wgsl"));
}

TEST(Stack, EmptyStackFindsNothing) {
    // A default-constructed stack is also what `build` returns for `no_packs`, for no profile and
    // for a profile that does not read.
    const Stack empty;
    EXPECT_EQ(empty.profile, Profile{});
    EXPECT_FALSE(empty.profile_path);
    EXPECT_FALSE(empty.hud("x"));
    EXPECT_FALSE(empty.look("x"));
    EXPECT_FALSE(empty.stadium("x"));
    EXPECT_FALSE(empty.screens());
    EXPECT_FALSE(empty.model("teams/a/b.fpm"));
    EXPECT_TRUE(empty.disc_overlays().empty());
    EXPECT_TRUE(empty.font_lists().empty());
    EXPECT_TRUE(empty.texture_lists().empty());
    EXPECT_TRUE(empty.screens_dirs().empty());
    EXPECT_TRUE(empty.tuning_scripts().empty());
    EXPECT_TRUE(empty.team_tuning("a").empty());
    EXPECT_TRUE(empty.movie_dirs().empty());
}

TEST(Stack, MovieFoldersGoTopPackFirstByTheirExactName) {
    zvk_testing::TempDir tmp;
    const fs::path packs = tmp.path() / "packs";
    for (const char* id : {"top.pack", "mid.pack", "low.pack"}) write_pack(packs / id, {.id = id});
    write_file(packs / "top.pack", "movies/intro.mp4");
    write_file(packs / "mid.pack", "Movies/intro.mp4");  // not the name
    write_file(packs / "low.pack", "movies/outro.mp4");
    Profile profile;
    // These packs have no profile file beside them, so the profile itself names their folder.
    profile.packs_dir = packs;
    profile.packs = {{"top.pack", true}, {"mid.pack", true}, {"low.pack", true}};
    const Stack stack = Stack::from_profile(profile, std::nullopt);
    // "mid.pack" spells its folder "Movies" and drops out, which leaves the top and low packs, in
    // that order.
    EXPECT_EQ(stack.movie_dirs(), (std::vector<fs::path>{packs / "top.pack/movies", packs / "low.pack/movies"}));
}

TEST(Stack, OverlapsListTheSlotsOfTwoOrMorePacksTopFirst) {
    zvk_testing::TempDir tmp;
    const fs::path packs = tmp.path() / "packs";
    for (const char* id : {"top.pack", "mid.pack", "low.pack"}) write_pack(packs / id, {.id = id});
    for (const char* id : {"top.pack", "mid.pack", "low.pack"}) write_file(packs / id, "hud/match.ron");
    write_file(packs / "top.pack", "movies/intro.mp4");
    write_file(packs / "low.pack", "movies/intro.mp4");
    write_file(packs / "mid.pack", "fonts.txt");
    write_file(packs / "low.pack", "hud/match");  // not a scene, so no slot
    Profile profile;
    profile.packs_dir = packs;
    profile.packs = {{"top.pack", true}, {"mid.pack", true}, {"low.pack", true}};
    const Stack stack = Stack::from_profile(profile, std::nullopt);
    // "fonts" has one supplier, so it is listed here but is missing from the overlaps below. The
    // file extension is not part of a slot: "movies/intro.mp4" gives "movie/intro".
    const std::map<std::string, std::vector<std::string>> slots = {
        {"fonts", {"mid.pack"}},
        {"hud/match", {"top.pack", "mid.pack", "low.pack"}},
        {"movie/intro", {"top.pack", "low.pack"}},
    };
    EXPECT_EQ(stack.slots(), slots);
    EXPECT_EQ(stack.overlaps(), (std::vector<Overlap>{{"hud/match", {"top.pack", "mid.pack", "low.pack"}},
                                                      {"movie/intro", {"top.pack", "low.pack"}}}));
    EXPECT_TRUE(Stack{}.slots().empty());
    EXPECT_TRUE(Stack{}.overlaps().empty());
}

TEST(Stack, FindingRules) {
    zvk_testing::TempDir tmp;
    const fs::path packs = tmp.path() / "packs";
    // The folder is "a" while the id is "a.a": profile entries and findings go by the manifest's
    // id.
    write_pack(packs / "a", {.id = "a.a", .requires_ = {"a.a", "off.pack"}, .conflicts = {"b.b", "a.a"}});
    write_pack(packs / "b", {.id = "b.b", .conflicts = {"a.a", "gone.pack"}});
    write_pack(packs / "off", {.id = "off.pack"});
    Profile profile;
    profile.packs_dir = packs;
    // "missing.off" is disabled, so its absence gives no finding. "off.pack" is installed but
    // disabled, which is enough for "a.a" to miss it.
    profile.packs = {{"missing.off", false}, {"a.a", true}, {"b.b", true}, {"a.a", true}, {"off.pack", false}};
    const Stack stack = Stack::from_profile(profile, std::nullopt);
    // The findings go pack by pack from the top, needs before conflicts. "a.a" meets its own need
    // because it is in the stack, and for the same reason it conflicts with itself. "gone.pack" is
    // not on, so "b.b" has no conflict with it.
    EXPECT_EQ(stack.findings, (std::vector<std::string>{
                                  "a.a needs off.pack, which is not on",
                                  "a.a conflicts with b.b, which is on",
                                  "a.a conflicts with a.a, which is on",
                                  "b.b conflicts with a.a, which is on",
                              }));
    ASSERT_EQ(stack.packs.size(), 2u);  // an id listed twice is stacked once, at its highest place
    EXPECT_EQ(stack.packs[0].manifest.id, "a.a");
    EXPECT_EQ(stack.packs[1].manifest.id, "b.b");
    EXPECT_FALSE(stack.profile_path);
}

}  // namespace
}  // namespace zvk_packs
