/*
 * Runs the stadium loaders against game data written into a temporary directory, with a renderer
 * to upload to, and checks what comes back: material flag bits, transforms, flag numbers and the
 * exact log text. The fixture writes the stadium, opens the file system over it and then makes the
 * renderer. A test that adds, renames or rewrites files calls open() again, so that the file
 * system and the texture index are both built from the directory as it now stands.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "testing/fpm_writer.hpp"
#include "testing/fsh_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/shapes.hpp"
#include "testing/game_data/sink.hpp"
#include "testing/pack_writer.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_game/stadium/flags.hpp"
#include "zvk_game/stadium/look.hpp"
#include "zvk_game/stadium/models.hpp"
#include "zvk_game/stadium/scenery.hpp"
#include "zvk_render/material.hpp"

namespace {

using zvk_assets::vfs::Vfs;

class StadiumGpu : public zvk_render::testing::RenderTest {
protected:
    zvk_testing::TempDir dir;
    // Both are optional because they can be filled only after SetUp has written the data. open()
    // replaces the two together, since the index is built from this file system.
    std::optional<Vfs> vfs;
    std::optional<zvk_assets::texture::TextureIndex> textures;

    void SetUp() override {
        RenderTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the set-up would go on after it.
        if (HasFatalFailure()) return;
        zvk_testing::game_data::Sink sink(dir.path());
        zvk_testing::game_data::write_stadium(sink);
        ASSERT_TRUE(sink.status());
        open();
        make_renderer();
    }

    void open() {
        auto opened = Vfs::open(dir.path());
        ASSERT_TRUE(opened) << opened.error().text();
        vfs = std::move(*opened);
        textures = zvk_assets::texture::TextureIndex::build(*vfs);
    }

    void write_bank(const std::string& path) {
        // One 2 by 2 picture of four bytes a pixel: 2 * 2 * 4 = 16 bytes, all 200.
        dir.write(path, zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, 2, 2,
                                                                                  {std::vector<std::uint8_t>(16, 200)})}}}));
    }
};

TEST_F(StadiumGpu, ModelsAreUnlitSkyByPathAndFailuresAreOneLine) {
    // The sky gets a name in capitals, so is_sky has to know it whatever the letter case of the
    // path.
    std::filesystem::rename(dir.path() / "stadium/sum_fe/gfx/sky.fpm", dir.path() / "stadium/sum_fe/gfx/SKY.FPM");
    open();
    // The missing path stands between two good ones: three paths must give two models in the same
    // order, so models[1] is the stadium and not a gap.
    const std::vector<std::string> paths = {"stadium/sum_fe/gfx/SKY.FPM", "stadium/sum_fe/gfx/missing.fpm",
                                            "stadium/sum_fe/gfx/stadium.fpm"};
    std::ostringstream log;
    auto models = zvk_game::stadium::models(gpu, *renderer, *vfs, *textures, paths, log);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_TRUE(zvk_game::stadium::is_sky(models[0]));
    EXPECT_FALSE(zvk_game::stadium::is_sky(models[1]));
    const std::string text = log.str();
    EXPECT_TRUE(text.starts_with("stadium/sum_fe/gfx/missing.fpm: ")) << text;
    // One line break in all means that the two models that loaded logged nothing.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    std::vector<std::span<zvk_render::GpuModel>> lists = {models};
    zvk_game::stadium::animate(gpu, *renderer, lists, 2.5);
    EXPECT_EQ(renderer->time, 2.5f);
}

// flags[3] is a set of bits, so each helper masks out its own and ignores the others.
bool lit(const zvk_render::GpuMaterial& m) { return (m.uniform.flags[3] & zvk_render::lit_bit) != 0; }
bool kept(const zvk_render::GpuMaterial& m) { return (m.uniform.flags[3] & zvk_render::keep_original_bit) != 0; }

TEST_F(StadiumGpu, StadiumHoopFlagAndSceneryModelsAreUnlitAndOnlyReflectionsKeepTheirOriginal) {
    namespace gd = zvk_testing::game_data;
    const std::string pool = "stadium/sum_fe/gfx/pool.fpm";
    // Each quad's last argument picks one of the four materials. "Pool_REF" and "castle_watergate"
    // must keep their original, while "grass" and "reflect" must not: a name that merely begins
    // with "ref" is not enough.
    dir.write(pool, zvk_testing::fpm::write(gd::model_of({"grass", "Pool_REF", "castle_watergate", "reflect"},
                                                         {gd::quad(1, 0, 10, 1, 0), gd::quad(1, 1, 10, 1, 1),
                                                          gd::quad(1, 2, 10, 1, 2), gd::quad(1, 3, 10, 1, 3)})));
    dir.write("stadium/sum_fe/game/wavyflags.cli", "wavyflags.numflags 1\nwavyflags.size 0 4 2\nwavyflags.texture 0 Scarf\n");
    write_bank("stadium/common/gfx/Scarf.fsh");
    open();
    // Uploaded as they are, the old models' materials are lit.
    auto plain = zvk_assets::model::load(*vfs, *textures, pool);
    ASSERT_TRUE(plain) << plain.error().text();
    auto uploaded = renderer->upload_model(gpu, *vfs, *plain);
    ASSERT_TRUE(uploaded) << uploaded.error();
    // This is the control for the checks below: they could not show that the stadium loaders turn
    // the light off if a plain upload never turned it on.
    for (const auto& m : uploaded->materials) EXPECT_TRUE(lit(m)) << m.name;

    std::ostringstream log;
    const std::vector<std::string> paths = {pool, "stadium/sum_fe/gfx/stadium.fpm"};
    const auto stadium = zvk_game::stadium::models(gpu, *renderer, *vfs, *textures, paths, log);
    ASSERT_EQ(stadium.size(), 2u);
    for (const auto& model : stadium)
        for (const auto& m : model.materials) {
            // Comparing with the name test checks both directions: the named materials have the
            // bit and the remaining ones lack it.
            EXPECT_FALSE(lit(m)) << m.name;
            // The pool's reflections and the stadium's moat.
            EXPECT_EQ(kept(m), m.name == "Pool_REF" || m.name == "castle_watergate" || m.name == "water") << m.name;
        }
    // Makes sure the loop above really went over the pool's four materials.
    ASSERT_EQ(stadium[0].materials.size(), 4u);

    // The identity matrix, as a single placement, so that a single hoop comes back.
    const std::array<std::array<float, 16>, 1> placement{{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    const auto hoops = zvk_game::stadium::hoops(gpu, *renderer, *vfs, *textures,
                                                "stadium/hoopnorm/gfx/singlehoop.fpm", placement, log);
    const zvk_game::stadium::GroupFolders folders = {
        std::vector<std::string>{"stadium/sum_fe/gfx", "stadium/sum_fe/game", "stadium/common/gfx"},
        std::vector<std::string>{"teams/England"}, std::vector<std::string>{"teams/France"}};
    const auto flags = zvk_game::stadium::Flags::load(gpu, *renderer, *vfs, folders, {1, 0}, 0, log);
    zvk_testing::TempDir pack;
    // Of the two files, stadium.glb is to come back as the stadium and extra.glb among the extras.
    const auto folder = zvk_testing::write_scenery(pack.path() / "sum_fe", {"stadium.glb", "extra.glb"});
    const auto scenery = zvk_game::scenery::load(gpu, *renderer, *vfs, folder, log);
    ASSERT_EQ(hoops.size(), 1u);
    ASSERT_EQ(flags.models.size(), 1u);
    ASSERT_TRUE(scenery);
    ASSERT_EQ(scenery->stadium.size(), 1u);
    ASSERT_EQ(scenery->extras.size(), 1u);
    // The size checks above make these first elements valid to point at.
    for (const auto* model : {&hoops[0], &flags.models[0].second, &scenery->stadium[0], &scenery->extras[0]}) {
        // Without a material the loop below would pass having checked nothing.
        ASSERT_FALSE(model->materials.empty()) << model->name;
        for (const auto& m : model->materials) {
            EXPECT_FALSE(lit(m)) << model->name << " " << m.name;
            EXPECT_FALSE(kept(m)) << model->name << " " << m.name;
        }
    }
}

TEST_F(StadiumGpu, HoopsLoadOnceAndUploadOncePerPlacement) {
    std::array<float, 16> a{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    std::array<float, 16> b = a;
    // Elements 12 to 14 hold the translation, so the two hoops differ only in x: 10 and -10.
    b[12] = -10;
    const std::array<std::array<float, 16>, 2> placements{a, b};
    std::ostringstream log;
    auto hoops = zvk_game::stadium::hoops(gpu, *renderer, *vfs, *textures, "stadium/hoopnorm/gfx/singlehoop.fpm",
                                          placements, log);
    ASSERT_EQ(hoops.size(), 2u);
    EXPECT_EQ(hoops[0].transform, a);
    EXPECT_EQ(hoops[1].transform, b);
    // Checked before the failing call, because that call writes to the same log and its message is
    // expected at the very start.
    EXPECT_EQ(log.str(), "");
    auto none = zvk_game::stadium::hoops(gpu, *renderer, *vfs, *textures, "stadium/none/gfx/singlehoop.fpm",
                                         placements, log);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(log.str().starts_with("stadium/none/gfx/singlehoop.fpm: ")) << log.str();
}

TEST_F(StadiumGpu, FlagsDrawTheDefinitionsWhoseBankIsFound) {
    const std::string path = "stadium/sum_fe/game/wavyflags.cli";
    // Flag 0 takes Scarf from the stadium's folders and flag 2 takes it from the first team's,
    // through the "team1_" prefix. Flag 1 has a size but no texture line, so two of the three are
    // drawn.
    dir.write(path,
              "wavyflags.numflags 3\nwavyflags.size 0 4 2\nwavyflags.size 1 4 2\nwavyflags.size 2 4 2\n"
              "wavyflags.texture 0 Scarf\nwavyflags.texture 2 team1_Scarf\nwavyflags.bogus 1\n");
    write_bank("stadium/common/gfx/Scarf.fsh");
    write_bank("teams/England/Scarf.fsh");
    open();
    zvk_game::stadium::GroupFolders folders = {
        std::vector<std::string>{"stadium/sum_fe/gfx", "stadium/sum_fe/game", "stadium/common/gfx"},
        std::vector<std::string>{"teams/England/flags", "teams/England"},
        std::vector<std::string>{"teams/France/flags", "teams/France"}};
    std::ostringstream log;
    auto flags = zvk_game::stadium::Flags::load(gpu, *renderer, *vfs, folders, {1, 0}, 7, log);
    // The unknown line is reported and skipped without stopping the load. Flag 1, which names no
    // texture, gets no message.
    EXPECT_EQ(log.str(), path + ": wavyflags.bogus 1: ignored\n" + path + ": 2 flags drawn\n");
    ASSERT_EQ(flags.models.size(), 2u);
    // The first member is the flag's number in the file and not its place in the list, hence 0 and
    // 2.
    EXPECT_EQ(flags.models[0].first, 0u);
    EXPECT_EQ(flags.models[1].first, 2u);
    EXPECT_EQ(flags.key, 7u);

    // Now flag 1 names a bank that no folder has. The message gives the name without its "team1_"
    // prefix and says which group was searched.
    dir.write(path, "wavyflags.numflags 2\nwavyflags.texture 1 team1_banner\n");
    open();
    std::ostringstream missing;
    flags = zvk_game::stadium::Flags::load(gpu, *renderer, *vfs, folders, {1, 0}, 0, missing);
    EXPECT_EQ(missing.str(),
              path + ": flag 1's texture \"banner\" in Team1 is not loaded\n" + path + ": 0 flags drawn\n");

    std::ostringstream silent;
    // No folder left in the groups holds a wavyflags.cli. That is no error: nothing is logged, not
    // even the count of flags drawn.
    folders[0] = {"stadium/none/gfx"};
    flags = zvk_game::stadium::Flags::load(gpu, *renderer, *vfs, folders, {1, 0}, 0, silent);
    EXPECT_EQ(silent.str(), "");
    EXPECT_TRUE(flags.models.empty());
}

}  // namespace
