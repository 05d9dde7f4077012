// The pieces the studio and the launcher call inside their own process
// come back with an error value that says why, where the game program's
// commands would end the process.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/arena/match_spec.hpp"
#include "zvk_game/interchange/export.hpp"
#include "zvk_game/online/command.hpp"
#include "zvk_game/packs/checks.hpp"
#include "zvk_game/packs/migrate.hpp"
#include "zvk_game/play/setup.hpp"
#include "zvk_game/program/game_data.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_game::Args;
using zvk_testing::TempDir;

// A game data folder with one team and one stadium, as far as their model
// names go.
class PieceErrors : public ::testing::Test {
protected:
    TempDir dir;
    // Built from `dir`, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    fs::path data = dir.path() / "data";
    Args args;

    void SetUp() override {
        dir.write("data/teams/England/player.fpm", "not read by these pieces");
        dir.write("data/stadium/england/gfx/stadium.fpm", "not read by these pieces");
        args.data = data;
    }

    // Opens the folder anew at each call, so a test that adds files writes them before calling
    // this.
    zvk_assets::vfs::Vfs vfs() const { return zvk_assets::vfs::Vfs::open(data).value(); }
};

TEST_F(PieceErrors, GameDataAndOverlaysThatDoNotOpen) {
    struct Case {
        fs::path data;
        std::vector<fs::path> mods;
        std::vector<fs::path> discs;
        std::string starts;
    };
    const fs::path nowhere = dir.path() / "nowhere";
    // Each row breaks one layer and leaves the others good or empty, so the start of the message
    // shows which layer failed.
    const Case cases[] = {
        {nowhere, {}, {}, "game data at " + nowhere.string() + ": "},
        {data, {nowhere}, {}, "mods at " + nowhere.string() + ": "},
        {data, {}, {nowhere}, "pack files at " + nowhere.string() + ": "},
    };
    for (const Case& c : cases) {
        args.data = c.data;
        args.mods = c.mods;
        const auto opened = zvk_game::open_game_data(args, c.discs);
        ASSERT_FALSE(opened) << c.starts;
        EXPECT_TRUE(opened.error().starts_with(c.starts)) << opened.error();
        // The expected start ends in a colon and a space; a longer message means that a reason
        // follows it.
        EXPECT_GT(opened.error().size(), c.starts.size()) << "the reason is missing: " << opened.error();
    }
}

TEST_F(PieceErrors, PackFolderThatDoesNotRead) {
    const fs::path missing = dir.path() / "no-pack";
    auto checked = zvk_game::packs::check(missing, nullptr);
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().find((missing / "pack.ron").string()), std::string::npos) << checked.error();

    // A manifest that does not parse names its file too.
    dir.write("broken/pack.ron", "(id: ");
    // The manifest breaks off in the middle of its record, so this failure comes from parsing and
    // not from a missing file.
    checked = zvk_game::packs::check(dir.path() / "broken", nullptr);
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().find((dir.path() / "broken" / "pack.ron").string()), std::string::npos)
        << checked.error();

    const auto migrated = zvk_game::packs::migrate(missing);
    ASSERT_FALSE(migrated);
    // Only the end is compared, because the part before it depends on where the temporary folder
    // lies.
    EXPECT_TRUE(migrated.error().ends_with("no-pack: no such folder")) << migrated.error();
}

TEST_F(PieceErrors, MatchSetUpsNamingWhatTheGameDataLacks) {
    args.stadium = "Moon";
    auto hosted = zvk_game::online::hosting(args, vfs());
    ASSERT_FALSE(hosted);
    // The stadium is looked up in lower case, so "Moon" is reported as "moon"; the team further
    // down keeps its capital.
    EXPECT_EQ(hosted.error(), "no stadium folder stadium/moon");

    // Clears the bad stadium so that the team is the only thing wrong in the next call.
    args.stadium.reset();
    args.words = {"host", "Atlantis"};
    hosted = zvk_game::online::hosting(args, vfs());
    ASSERT_FALSE(hosted);
    EXPECT_EQ(hosted.error(), "no team folder teams/Atlantis");

    args.words = {"host"};
    hosted = zvk_game::online::hosting(args, vfs());
    ASSERT_TRUE(hosted) << hosted.error();
    // With neither named, the set-up falls back to a team and a stadium that the folder has, one
    // of each here.
    EXPECT_EQ(hosted->team, "England");
    EXPECT_EQ(hosted->stadium, "england");

    // The first team exists, so the error has to come from checking the second one as well.
    const auto setup = zvk_game::play::Setup::from(args, vfs(), {"England", "Atlantis"}, "england");
    ASSERT_FALSE(setup);
    EXPECT_EQ(setup.error(), "no team folder teams/Atlantis");
}

TEST_F(PieceErrors, ModelThatDoesNotExport) {
    dir.write("data/teams/England/broken.fpm", "not a model");
    const zvk_assets::vfs::Vfs files = vfs();
    const auto textures = zvk_assets::texture::TextureIndex::build(files);
    const fs::path out = dir.path() / "export";
    // One file is there but is no model, the other is not there at all; both must come back as an
    // error that begins with the name asked for.
    for (const std::string name : {"teams/England/broken.fpm", "teams/England/missing.fpm"}) {
        const auto exported = zvk_game::interchange::export_model(files, textures, name, out);
        ASSERT_FALSE(exported) << name;
        EXPECT_TRUE(exported.error().starts_with(name + ": ")) << exported.error();
        // The 2 stands for the colon and the space after the name, so some reason must follow
        // them.
        EXPECT_GT(exported.error().size(), name.size() + 2) << "the reason is missing: " << exported.error();
    }
    // A failed export leaves no folder behind for the model.
    EXPECT_FALSE(fs::exists(out / "teams" / "England"));
}

}  // namespace
