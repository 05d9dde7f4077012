// Dropped files, background pictures and the value upkeep with its sweeps.

#include <cstring>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/gui_harness.hpp"
#include "testing/png_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::app {
namespace {

namespace fs = std::filesystem;

// Four samples a pixel, all 200, encoded as a PNG; the tests vary only the size.
std::vector<std::uint8_t> png(std::uint32_t width, std::uint32_t height) {
    zvk_testing::PngPicture picture{.width = width, .height = height};
    picture.samples.assign(std::size_t{width} * height * 4, 200);
    return zvk_testing::write_png(picture);
}

// An editor made in a test is a local, so it is destroyed before these members, while the harness
// and its gui context still exist.
class Pictures : public ::testing::Test {
protected:
    // The profile variable is cleared and the library pointed at a folder nobody creates, so the
    // machine's own settings do not reach the tests.
    void SetUp() override {
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
        vfs.emplace(std::move(*zvk_assets::vfs::Vfs::open(tmp.path())));
    }
    Editor make() { return Editor::create(*vfs, tmp.path() / "scenes", "match", {}, {}, Mode::Hud); }

    gui::Context& gui() { return harness->context(); }

    // The first harness draws nothing; it is here for its gui context, which loading textures
    // needs.
    std::unique_ptr<zvk_testing::Harness> harness =
        std::move(*zvk_testing::Harness::start_frames([](gui::Context&) {}, {640, 480}));
    zvk_testing::TempDir tmp;
    zvk_testing::ScopedEnv env;
    std::optional<zvk_assets::vfs::Vfs> vfs;
};

TEST_F(Pictures, DroppedScenesOpenUnsavedAndOtherFilesArePictures) {
    Editor e = make();
    // The upper-case extension checks that scenes are recognised whatever the case.
    const fs::path scene = tmp.write("in/X.RON", "(design: (100.0, 50.0))");
    e.drop(gui(), {scene});
    EXPECT_EQ(e.status, fmt::format("Opened {} (Save writes it to {})", scene.string(), e.dir_label()));
    EXPECT_EQ(e.name, "X");
    EXPECT_EQ(e.scene.design, (zvk_hud::Vec2{100, 50}));
    // Nothing was edited: the scene is dirty because drop leaves `saved` as a default scene, which
    // differs from the one just read.
    EXPECT_TRUE(e.dirty());
    EXPECT_TRUE(e.dirty_documents() == std::vector<std::string>{"X.ron"});

    const fs::path bad = tmp.write("in/bad.ron", "(design: ");
    e.drop(gui(), {bad});
    // Only the path prefix is checked, since the rest is the parser's own wording.
    EXPECT_EQ(e.status.rfind(bad.string() + ": ", 0), 0u) << e.status;
    EXPECT_EQ(e.name, "X");
    // Never written, so the read itself fails and the system's reason must reach the status,
    // unlike the parse error above.
    e.drop(gui(), {tmp.path() / "in" / "gone.ron"});
    EXPECT_EQ(e.status, fmt::format("{}: {}", (tmp.path() / "in" / "gone.ron").string(), std::strerror(ENOENT)));

    const fs::path text = tmp.write("in/notes.txt", "hello");
    e.drop(gui(), {text});
    EXPECT_EQ(e.status, fmt::format("{}: not a PNG or JPEG", text.string()));
    EXPECT_FALSE(e.background);

    const fs::path picture = tmp.write("in/x.png", png(300, 200));
    // The text file fails first and the picture still loads, which shows that one bad file does
    // not end the drop and that the last message wins.
    e.drop(gui(), {text, picture});
    EXPECT_EQ(e.status, "Background x.png (300 x 200); the screen is now 300 x 200");
    ASSERT_TRUE(e.background);
    EXPECT_EQ(e.background->name, "x.png");
    EXPECT_EQ(e.background->opacity, 0.5f);
    EXPECT_EQ(e.background->texture.width(), 300u);
    EXPECT_NE(e.background->texture.id(), 0u);
    EXPECT_EQ(e.screen, (std::array<std::uint32_t, 2>{300, 200}));
    EXPECT_EQ(e.background_path, picture.string());
    // A picture changes the background and the screen but leaves the open scene alone.
    EXPECT_EQ(e.name, "X");
}

TEST_F(Pictures, APictureTheGuiRefusesChangesNothing) {
    Editor e = make();
    const fs::path first = tmp.write("a.png", png(8, 4));
    e.load_background(gui(), first);
    // One pixel over the limit: the file still decodes, so the failure comes from the texture
    // load, the later of the two checks in load_background.
    const std::uint32_t wide_side = gui().max_texture_side() + 1;
    const fs::path wide = tmp.write("wide.png", png(wide_side, 1));
    e.load_background(gui(), wide);
    // The same size is offered to the gui directly to learn its error text, which the status must
    // repeat after the path.
    const std::vector<std::uint8_t> pixels(std::size_t{wide_side} * 4);
    auto refused = gui().load_texture("background", wide_side, 1, pixels);
    ASSERT_FALSE(refused);
    EXPECT_EQ(e.status, fmt::format("{}: {}", wide.string(), refused.error()));
    // The screen, name and path are still those of the 8 x 4 picture loaded first.
    EXPECT_EQ(e.screen, (std::array<std::uint32_t, 2>{8, 4}));
    EXPECT_EQ(e.background->name, "a.png");
    EXPECT_EQ(e.background_path, first.string());
}

// Builds a parameter with an empty note; range and hint have defaults because most cases here do
// not depend on them.
zvk_hud::Param param(std::string name, zvk_hud::Value value, zvk_hud::Vec2 range = {0, 1}, zvk_hud::Hint hint = {}) {
    return {std::move(name), std::move(value), range, std::move(hint), ""};
}

TEST_F(Pictures, ValueUpkeepFillsDefaultsTeamColoursAndSweeps) {
    using zvk_hud::Value;
    Editor e = make();
    // There is a "team.left" parameter but no "team.right", so the right colour's hint points at a
    // value that does not exist.
    e.scene.params = {
        param("score", Value{Value::Scalar{5}}, {0, 999}),
        param("lit", Value{Value::Flag{false}}),
        param("team.left", Value{Value::Text{"red"}}, {0, 1}, zvk_hud::Hint{zvk_hud::Hint::Team{}}),
        param("colour.left", Value{Value::Colour{{1, 1, 1, 1}}}, {0, 1},
              zvk_hud::Hint{zvk_hud::Hint::TeamColour{"team.left"}}),
        param("colour.right", Value{Value::Colour{{0, 0, 1, 1}}}, {0, 1},
              zvk_hud::Hint{zvk_hud::Hint::TeamColour{"team.right"}}),
    };
    e.values = {};  // the stock scene's values went with its parameters
    e.textures.colours["red"] = std::array<float, 3>{0.5f, 0.25f, 0};
    // No sweep is set yet, and the call returns false.
    EXPECT_FALSE(e.derive_values(0));
    EXPECT_EQ(e.values.number("score"), 5);
    // The text "red" in "team.left" selects the three-part colour set above, which arrives with
    // alpha 1. The right colour has no team to follow and keeps its default.
    EXPECT_TRUE(*e.values.get("colour.left") == (Value{Value::Colour{{0.5f, 0.25f, 0, 1}}}));
    EXPECT_TRUE(*e.values.get("colour.right") == (Value{Value::Colour{{0, 0, 1, 1}}}));

    // A value the table holds already is kept.
    e.values.set("score", Value{Value::Scalar{7}});
    e.derive_values(0);
    EXPECT_EQ(e.values.number("score"), 7);

    // Swept on the harness's clock, each frame asking for the next.
    harness = std::move(*zvk_testing::Harness::start_frames([&](gui::Context& c) { e.derive_values(c); }, {640, 480}));
    // "gone" names no parameter; the last check makes sure that sweeping it creates no value.
    e.sweeps = {{"score", 10.0}, {"lit", 10.0}, {"gone", 10.0}};
    struct Step {
        double time;
        float score;
        bool lit;
    };
    // The times trace a triangle, two seconds each way over the range 0 to 999: 0 at 10, halfway
    // (499.5) at 11, 999 at 12, back to 0 at 14 and up again by 16. The flag is on at the peaks,
    // 12 and 16, and still off at the halfway points.
    for (const auto& [time, score, lit] : std::vector<Step>{{10, 0, false}, {11, 499.5f, false}, {12, 999, true},
                                                           {13, 499.5f, false}, {14, 0, false}, {16, 999, true}}) {
        harness->input.time = time;
        // Cleared before each frame, so a repaint found afterwards was asked for by that very
        // frame.
        harness->repaints.clear();
        harness->frame();
        EXPECT_EQ(e.values.number("score"), score) << time;
        EXPECT_EQ(e.values.number("lit") != 0, lit) << time;
        EXPECT_FALSE(harness->repaints.empty()) << time;
    }
    EXPECT_FALSE(e.values.get("gone"));
}

}  // namespace
}  // namespace zvk_studio::app
