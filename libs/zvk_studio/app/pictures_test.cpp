// Dropped files, background pictures and the value upkeep with its sweeps.

#include <cstring>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/png_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_studio/app/editor.hpp"

namespace zvk_studio::app {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> png(std::uint32_t width, std::uint32_t height) {
    zvk_testing::PngPicture picture{.width = width, .height = height};
    picture.samples.assign(std::size_t{width} * height * 4, 200);
    return zvk_testing::write_png(picture);
}

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
        vfs.emplace(std::move(*zvk_assets::vfs::Vfs::open(tmp.path())));
    }
    Editor make() { return Editor::create(*vfs, tmp.path() / "scenes", "match", {}, {}, Mode::Hud); }

    // As the GUI: a texture of at most `largest` pixels a side.
    Upload gui(std::uint32_t largest = 4096) {
        return [this, largest](const std::string& name, std::uint32_t w, std::uint32_t h,
                               std::span<const std::uint8_t> rgba) -> tl::expected<Texture, std::string> {
            uploads.push_back(name);
            if (w == 0 || h == 0 || w > largest || h > largest)
                return tl::unexpected(fmt::format("a texture of {} x {} is above the largest side {}", w, h, largest));
            EXPECT_EQ(rgba.size(), std::size_t{w} * h * 4);
            return Texture{w, h, nullptr};
        };
    }

    zvk_testing::TempDir tmp;
    zvk_testing::ScopedEnv env;
    std::optional<zvk_assets::vfs::Vfs> vfs;
    std::vector<std::string> uploads;
};

TEST_F(Pictures, DroppedScenesOpenUnsavedAndOtherFilesArePictures) {
    Editor e = make();
    const fs::path scene = tmp.write("in/X.RON", "(design: (100.0, 50.0))");
    e.drop(gui(), {scene});
    EXPECT_EQ(e.status, fmt::format("Opened {} (Save writes it to {})", scene.string(), e.dir_label()));
    EXPECT_EQ(e.name, "X");
    EXPECT_EQ(e.scene.design, (zvk_hud::Vec2{100, 50}));
    EXPECT_TRUE(e.dirty());
    EXPECT_TRUE(e.dirty_documents() == std::vector<std::string>{"X.ron"});

    const fs::path bad = tmp.write("in/bad.ron", "(design: ");
    e.drop(gui(), {bad});
    EXPECT_EQ(e.status.rfind(bad.string() + ": ", 0), 0u) << e.status;
    EXPECT_EQ(e.name, "X");
    e.drop(gui(), {tmp.path() / "in" / "gone.ron"});
    EXPECT_EQ(e.status, fmt::format("{}: {}", (tmp.path() / "in" / "gone.ron").string(), std::strerror(ENOENT)));

    const fs::path text = tmp.write("in/notes.txt", "hello");
    e.drop(gui(), {text});
    EXPECT_EQ(e.status, fmt::format("{}: not a PNG or JPEG", text.string()));
    EXPECT_FALSE(e.background);
    EXPECT_TRUE(uploads.empty());

    const fs::path picture = tmp.write("in/x.png", png(300, 200));
    e.drop(gui(), {text, picture});
    EXPECT_EQ(e.status, "Background x.png (300 x 200); the screen is now 300 x 200");
    ASSERT_TRUE(e.background);
    EXPECT_EQ(e.background->name, "x.png");
    EXPECT_EQ(e.background->opacity, 0.5f);
    EXPECT_EQ(e.background->texture.width, 300u);
    EXPECT_EQ(e.screen, (std::array<std::uint32_t, 2>{300, 200}));
    EXPECT_EQ(e.background_path, picture.string());
    EXPECT_EQ(uploads, std::vector<std::string>{"background"});
    EXPECT_EQ(e.name, "X");
}

TEST_F(Pictures, APictureTheGuiRefusesChangesNothing) {
    Editor e = make();
    const fs::path first = tmp.write("a.png", png(8, 4));
    e.load_background(gui(), first);
    const fs::path wide = tmp.write("wide.png", png(300, 2));
    e.load_background(gui(256), wide);
    EXPECT_EQ(e.status, fmt::format("{}: a texture of 300 x 2 is above the largest side 256", wide.string()));
    EXPECT_EQ(e.screen, (std::array<std::uint32_t, 2>{8, 4}));
    EXPECT_EQ(e.background->name, "a.png");
    EXPECT_EQ(e.background_path, first.string());
}

zvk_hud::Param param(std::string name, zvk_hud::Value value, zvk_hud::Vec2 range = {0, 1}, zvk_hud::Hint hint = {}) {
    return {std::move(name), std::move(value), range, std::move(hint), ""};
}

TEST_F(Pictures, ValueUpkeepFillsDefaultsTeamColoursAndSweeps) {
    using zvk_hud::Value;
    Editor e = make();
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
    e.textures.colours["red"] = {0.5f, 0.25f, 0};
    EXPECT_FALSE(e.derive_values(0));
    EXPECT_EQ(e.values.number("score"), 5);
    EXPECT_TRUE(*e.values.get("colour.left") == (Value{Value::Colour{{0.5f, 0.25f, 0, 1}}}));
    EXPECT_TRUE(*e.values.get("colour.right") == (Value{Value::Colour{{0, 0, 1, 1}}}));

    // A value the table holds already is kept.
    e.values.set("score", Value{Value::Scalar{7}});
    e.derive_values(0);
    EXPECT_EQ(e.values.number("score"), 7);

    e.sweeps = {{"score", 10.0}, {"lit", 10.0}, {"gone", 10.0}};
    struct Step {
        double time;
        float score;
        bool lit;
    };
    for (const auto& [time, score, lit] : std::vector<Step>{{10, 0, false}, {11, 499.5f, false}, {12, 999, true},
                                                           {13, 499.5f, false}, {14, 0, false}, {16, 999, true}}) {
        EXPECT_TRUE(e.derive_values(time));
        EXPECT_EQ(e.values.number("score"), score) << time;
        EXPECT_EQ(e.values.number("lit") != 0, lit) << time;
    }
    EXPECT_FALSE(e.values.get("gone"));
}

}  // namespace
}  // namespace zvk_studio::app
