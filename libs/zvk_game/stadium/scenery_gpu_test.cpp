/*
 * Runs the scenery code against a real renderer, with small game data and pack folders written for
 * each test. The fixture first writes and opens the game data, then makes the renderer; a test
 * then fills the pack folder and loads it. The checks cover which list a model lands in, the
 * order, the exact messages and the values used when the configuration is missing or bad. The last
 * test uploads old-format models to check the sky scaling.
 */
#include "zvk_game/stadium/scenery.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "testing/game_data/areas.hpp"
#include "testing/game_data/sink.hpp"
#include "testing/pack_writer.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/stadium/look.hpp"
#include "zvk_game/stadium/models.hpp"

namespace {

using zvk_assets::vfs::Vfs;

class SceneryGpu : public zvk_render::testing::RenderTest {
protected:
    zvk_testing::TempDir data;
    zvk_testing::TempDir pack;
    std::optional<Vfs> vfs;

    void SetUp() override {
        RenderTest::SetUp();
        // A fatal failure in the base's set-up returns from that function alone, so it has to be
        // asked for here before going on without a working device.
        if (HasFatalFailure()) return;
        // The data must be on disk before the file system is opened on it.
        zvk_testing::game_data::Sink sink(data.path());
        zvk_testing::game_data::write_stadium(sink);
        ASSERT_TRUE(sink.status());
        auto opened = Vfs::open(data.path());
        ASSERT_TRUE(opened) << opened.error().text();
        vfs = std::move(*opened);
        make_renderer();
    }

    // The pack scenery's models in the folder "england", by path.
    std::vector<std::string> models(const std::vector<std::string>& names,
                                    const std::optional<std::string>& config = std::nullopt) {
        // The returned paths keep the order of the given names, not the load order, so a test can
        // pick out a file by its index.
        const auto folder = zvk_testing::write_scenery(pack.path() / "england", names, config);
        std::vector<std::string> paths;
        for (const auto& name : names) paths.push_back((folder / name).string());
        return paths;
    }

    std::optional<zvk_game::scenery::Scenery> load(std::ostringstream& log) {
        return zvk_game::scenery::load(gpu, *renderer, *vfs, pack.path() / "england", log);
    }
};

TEST_F(SceneryGpu, StadiumFileFirstThenTheOthersInPathOrder) {
    // Written out of order and in mixed case, so the expected order can come neither from the
    // writing nor from a plain sort of the names.
    const auto written = models({"b.glb", "STADIUM.glb", "a.GLB"});
    const std::string &b = written[0], &stadium = written[1], &a = written[2];
    // Not a ".glb" file: it must be neither loaded nor mentioned, which the comparison of the
    // whole log confirms.
    pack.write("england/notes.txt", "x");
    std::ostringstream log;
    auto scenery = load(log);
    ASSERT_TRUE(scenery);
    ASSERT_EQ(scenery->stadium.size(), 1u);
    EXPECT_EQ(scenery->stadium[0].name, stadium);
    ASSERT_EQ(scenery->extras.size(), 2u);
    EXPECT_EQ(scenery->extras[0].name, a);
    EXPECT_EQ(scenery->extras[1].name, b);
    // A missing configuration is no error: the defaults, without a line.
    EXPECT_EQ(log.str(), stadium + ": remastered scenery\n" + a + ": remastered scenery\n" + b + ": remastered scenery\n");
    EXPECT_FALSE(scenery->config.hoops);
    EXPECT_FALSE(scenery->config.flags);
    EXPECT_EQ(scenery->config.sky_scale, 6.0f);
    EXPECT_EQ(scenery->config.far, 8000.0f);
}

TEST_F(SceneryGpu, AFailingStadiumFileLeavesTheOthersAsExtras) {
    // The broken file still sorts first and takes the stadium's position. The result is an empty
    // stadium list, with a.glb and b.glb as extras and not one of them moved up.
    const std::string broken = pack.write("england/stadium.glb", "not a container").string();
    const auto written = models({"b.glb", "a.glb"}, "Stadium(hoops: true, sky_scale: 2.0)");
    const std::string& a = written[1];
    std::ostringstream log;
    auto scenery = load(log);
    ASSERT_TRUE(scenery);
    EXPECT_TRUE(scenery->stadium.empty());
    ASSERT_EQ(scenery->extras.size(), 2u);
    EXPECT_EQ(scenery->extras[0].name, a);
    EXPECT_TRUE(log.str().starts_with(broken + ": ")) << log.str();
    // The configuration is read on its own, so its values arrive although the stadium file failed.
    EXPECT_TRUE(scenery->config.hoops);
    EXPECT_EQ(scenery->config.sky_scale, 2.0f);
}

TEST_F(SceneryGpu, BadConfigurationFallsBackAndAFolderWithoutModelsGivesNothing) {
    // A text where a number is expected makes the configuration unreadable. The message about it
    // is logged even though the load then finds no models and returns nothing.
    pack.write("england/stadium.ron", "Stadium(far: \"x\")");
    pack.write("england/readme.md", "x");
    std::ostringstream log;
    EXPECT_FALSE(load(log));
    const std::string text = log.str();
    EXPECT_TRUE(text.starts_with((pack.path() / "england" / "stadium.ron").string() + ": ")) << text;
    EXPECT_TRUE(text.ends_with("; the defaults are used\n")) << text;
    std::ostringstream none;
    // A folder that does not exist ends the same way as one without models.
    EXPECT_FALSE(zvk_game::scenery::load(gpu, *renderer, *vfs, pack.path() / "missing", none));
}

TEST_F(SceneryGpu, GrowSkyScalesOnlySkyModelsAboutTheOrigin) {
    const auto textures = zvk_assets::texture::TextureIndex::build(*vfs);
    const std::vector<std::string> paths = {"stadium/sum_fe/gfx/sky.fpm", "stadium/sum_fe/gfx/stadium.fpm"};
    std::ostringstream log;
    auto models = zvk_game::stadium::models(gpu, *renderer, *vfs, textures, paths, log);
    ASSERT_EQ(models.size(), 2u);
    // Moves the sky off the origin. With a translation of zero, scaling about the model's own
    // centre would give the same matrix and the test could not tell the two apart.
    models[0].transform[12] = 5;
    // Copies, not references, since the calls below change the models in place.
    const auto sky = models[0].transform, ground = models[1].transform;
    // A scale of 1 has nothing to do, and the two that are not finite must be ignored; in each
    // case the transform stays exactly as it was.
    for (float scale : {1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        zvk_game::scenery::grow_sky(gpu, *renderer, models, scale);
        EXPECT_EQ(models[0].transform, sky) << scale;
    }
    zvk_game::scenery::grow_sky(gpu, *renderer, models, 2.0f);
    // The expected matrix is doubled except at indices 3, 7, 11 and 15, the bottom row of a matrix
    // stored by columns. Index 12 goes from 5 to 10, and the ground model in the same list keeps
    // its transform.
    auto doubled = sky;
    for (std::size_t i = 0; i < 16; ++i)
        if (i % 4 != 3) doubled[i] *= 2;
    EXPECT_EQ(models[0].transform, doubled);
    EXPECT_EQ(models[0].transform[12], 10.0f);
    EXPECT_EQ(models[1].transform, ground);
}

}  // namespace
