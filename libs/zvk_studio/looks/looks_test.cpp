// The look editor in the headless harness without a GPU: its panels, the
// change recording, saving and switching stadium.
#include "zvk_studio/looks/looks.hpp"

#include <gtest/gtest.h>

#include <random>

#include "testing/gui_harness.hpp"
#include "testing/scoped_env.hpp"
#include "testing/studio_packs.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/stadium/looks.hpp"

namespace zvk_studio::looks {
namespace {

namespace fs = std::filesystem;

const zvk_assets::vfs::Vfs& game_data() { return zvk_testing::studio_game_data(); }

const std::string no_pack = "No pack is on to save into: turn one on, or make one, in the Packs mode";

// The editor of "england" in the harness, with its looks in a folder of the
// test's own (none with `looks_folder` false) and an empty pack library.
struct Editor {
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    Looks looks;
    std::unique_ptr<zvk_testing::Harness> h;

    explicit Editor(bool looks_folder = true, std::optional<std::string> stadium = std::nullopt) {
        env.set("ZVK_LIBRARY", (dir.path() / "library").string());
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_LOOKS", looks_folder ? std::optional<std::string>((dir.path() / "looks").string()) : std::nullopt);
        looks = Looks::create(game_data(), std::nullopt, std::move(stadium));
        // Tall enough for every row of the settings with all sections open.
        auto made = zvk_testing::Harness::start_frames([this](gui::Context& c) { ui(looks, c); }, {1600, 1400});
        EXPECT_TRUE(made) << made.error();
        h = std::move(*made);
        h->frame();
        h->frame();
    }

    const gui::Item& item(const std::string& text_or_id) {
        const gui::Item* found = h->recorder.find(text_or_id);
        EXPECT_NE(found, nullptr) << text_or_id;
        static const gui::Item none;
        return found ? *found : none;
    }
    // The Reset button of the row whose slider or first channel has `id`.
    const gui::Item& reset_of(const std::string& id) { return item("Reset##" + id); }
    void open_every_section() {
        for (const char* title : {"Characters", "Ambient occlusion"})
            if (!*item(title).selected) h->click(title);
    }
};

TEST(LookEditor, StartsOnEnglandAndWithoutAGpuSaysWhyThereIsNoPreview) {
    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    env.set("ZVK_LOOKS", dir.path().string());
    dir.write("england.ron", "(exposure: 2.0)");
    Looks looks = Looks::create(game_data(), std::nullopt, std::nullopt);
    EXPECT_EQ(looks.stadium, "england");
    EXPECT_EQ(looks.stadiums, zvk_game::preview::MatchPreview::stadiums(game_data()));
    EXPECT_NE(std::find(looks.stadiums.begin(), looks.stadiums.end(), "england"), looks.stadiums.end());
    EXPECT_EQ(looks.settings.exposure, 2.0f);
    EXPECT_EQ(looks.saved, looks.settings);
    EXPECT_EQ(looks.pending, "england");
    EXPECT_FALSE(looks.dirty());

    auto made = zvk_testing::Harness::start_frames([&](gui::Context& c) { ui(looks, c); }, {1600, 960});
    ASSERT_TRUE(made) << made.error();
    zvk_testing::Harness& h = **made;
    h.frame();
    EXPECT_EQ(looks.status, "Loading england...");
    EXPECT_EQ(looks.pending, "england");
    h.frame();
    EXPECT_EQ(looks.pending, std::nullopt);
    EXPECT_FALSE(looks.preview);
    EXPECT_NE(looks.status.find("GPU renderer"), std::string::npos) << looks.status;
    h.frame();
    // The area shows the status in grey on the dark fill.
    bool shown = false;
    for (const gui::Shape& shape : h.recorder.shapes)
        shown = shown || (shape.kind == gui::ShapeKind::Text && shape.colours.front() == gui::Rgba{160, 160, 160, 255});
    EXPECT_TRUE(shown);
    // The england look file exists: its row is bold.
    EXPECT_EQ(h.recorder.find("england")->text_colour, (gui::Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(has_look_file("England"));
    EXPECT_FALSE(has_look_file("nope"));
}

TEST(LookSettingsPanel, TheHeadingAndTheSavePath) {
    Editor e(false);
    EXPECT_NE(e.h->recorder.find(no_pack), nullptr);
    EXPECT_NE(e.h->recorder.find("england"), nullptr);
    EXPECT_EQ(e.h->recorder.items.end(), std::find_if(e.h->recorder.items.begin(), e.h->recorder.items.end(),
                                                      [](const gui::Item& i) { return i.text == "england *"; }));
    e.env.set("ZVK_LOOKS", (e.dir.path() / "looks").string());
    e.looks.settings.exposure = 2;
    e.h->frame();
    EXPECT_NE(e.h->recorder.find("england *"), nullptr);
    EXPECT_NE(e.h->recorder.find((e.dir.path() / "looks" / "england.ron").string()), nullptr);
    ASSERT_TRUE(e.h->click("Save"));
    e.h->frame();
    EXPECT_EQ(e.looks.status, "Saved " + (e.dir.path() / "looks" / "england.ron").string());
    EXPECT_EQ(e.h->recorder.find("england *"), nullptr);
    EXPECT_NE(e.h->recorder.find("england"), nullptr);
    EXPECT_FALSE(e.looks.dirty());
}

TEST(LookSettingsPanel, EveryResetIsOffExactlyWhileItsRowIsAtItsDefault) {
    Editor e;
    e.open_every_section();
    e.h->frame();
    std::vector<std::string> resets;
    for (const gui::Item& i : e.h->recorder.items)
        if (i.kind == gui::ItemKind::Button && i.id.starts_with("Reset##")) resets.push_back(i.id.substr(7));
    // Every row but scene_radius and ao_samples, which have none.
    EXPECT_EQ(resets.size(), 32u);
    for (const std::string& id : resets) EXPECT_FALSE(e.reset_of(id).enabled) << id;

    // Each row moved off its default enables its own Reset alone; the
    // Reset brings the default back.
    for (const std::string& id : resets) {
        SCOPED_TRACE(id);
        e.h->hover("Reset##" + id);  // the pointer away from every slider
        const Settings before = e.looks.settings;
        const gui::Item* slider = e.h->recorder.find("##" + id);
        const gui::Item* first_channel = e.h->recorder.find("##" + id + " r");
        ASSERT_TRUE(slider || first_channel);
        // A drag on the first channel, else on the slider.
        const std::string handle = first_channel ? "##" + id + " r" : "##" + id;
        ASSERT_TRUE(e.h->drag(handle, {-40, 0}, 4));
        if (e.looks.settings == before) {
            ASSERT_TRUE(e.h->drag(handle, {60, 0}, 4));
        }
        ASSERT_FALSE(e.looks.settings == before);
        for (const std::string& other : resets) EXPECT_EQ(e.reset_of(other).enabled, other == id) << other;
        ASSERT_TRUE(e.h->click("Reset##" + id));
        e.h->frame();
        EXPECT_EQ(e.looks.settings, Settings{}) << e.looks.settings.to_text();
        EXPECT_FALSE(e.reset_of(id).enabled);
    }
}

TEST(LookSettingsPanel, AWheelMovesItsChannelsTogetherAndResetsToItsNeutral) {
    Editor e;
    e.looks.settings.gamma = {0.9f, 1.0f, 1.1f};
    e.h->frame();
    EXPECT_NEAR(*e.item("##gamma").value, 1.0, 1e-6);
    // Ctrl+click types a value into the slider.
    e.h->input.modifiers.ctrl = true;
    ASSERT_TRUE(e.h->click("##gamma"));
    e.h->input.modifiers.ctrl = false;
    e.h->input.text = "1.1";
    e.h->frame();
    e.h->input.keys_pressed = {gui::Key::Enter};
    e.h->frame();
    e.h->frame();
    const Colour& g = e.looks.settings.gamma;
    EXPECT_NEAR(g[0], 1.0f, 1e-5);
    EXPECT_NEAR(g[1], 1.1f, 1e-5);
    EXPECT_NEAR(g[2], 1.2f, 1e-5);

    e.looks.settings.lift = {0.05f, -0.1f, 0.0f};
    e.looks.settings.gain = {1.2f, 1.2f, 1.2f};
    e.h->frame();
    for (const char* id : {"lift", "gamma", "gain"}) EXPECT_TRUE(e.reset_of(id).enabled) << id;
    ASSERT_TRUE(e.h->click("Reset##lift"));
    ASSERT_TRUE(e.h->click("Reset##gamma"));
    ASSERT_TRUE(e.h->click("Reset##gain"));
    EXPECT_EQ(e.looks.settings.lift, (Colour{0, 0, 0}));
    EXPECT_EQ(e.looks.settings.gamma, (Colour{1, 1, 1}));
    EXPECT_EQ(e.looks.settings.gain, (Colour{1, 1, 1}));
    // The channel drags hold to the wheel's range.
    ASSERT_TRUE(e.h->drag("##lift r", {-400, 0}, 4));
    EXPECT_EQ(e.looks.settings.lift[0], -0.2f);
}

TEST(LookChanges, ADragIsOneSnapshotOfTheLookBeforeIt) {
    Editor e;
    const float before = e.looks.settings.exposure;
    ASSERT_TRUE(e.h->drag("##exposure", {60, 0}, 20));
    EXPECT_NE(e.looks.settings.exposure, before);
    ASSERT_EQ(e.looks.undo.size(), 1u);
    EXPECT_EQ(e.looks.undo[0].exposure, before);
    EXPECT_TRUE(e.looks.redo.empty());
    EXPECT_FALSE(e.looks.changing);

    // Undo and redo, as the shell applies them, are not recorded again.
    const Settings dragged = e.looks.settings;
    e.looks.undo_step();
    e.h->frame();
    EXPECT_EQ(e.looks.settings.exposure, before);
    EXPECT_TRUE(e.looks.undo.empty());
    ASSERT_EQ(e.looks.redo.size(), 1u);
    e.looks.redo_step();
    e.h->frame();
    EXPECT_EQ(e.looks.settings, dragged);
    EXPECT_EQ(e.looks.undo.size(), 1u);
    EXPECT_TRUE(e.looks.redo.empty());
}

TEST(LookChanges, RevertAndDefaultsAreOneSnapshotEachAndDefaultsKeepsShow) {
    Editor e;
    e.dir.write("looks/england.ron", "(sun: 2.0)");
    e.looks.settings = e.looks.saved = zvk_game::looks::load("england");
    e.looks.settings.exposure = 3;
    e.h->frame();
    ASSERT_TRUE(e.h->click("AO"));
    EXPECT_EQ(e.looks.settings.view, zvk_render::remaster::View::Ao);
    // The exposure set between frames, as the shell's undo sets a look, is
    // no change of the frame's; the click is one.
    EXPECT_EQ(e.looks.undo.size(), 1u);

    ASSERT_TRUE(e.h->click("Defaults"));
    Settings defaults;
    defaults.view = zvk_render::remaster::View::Ao;
    EXPECT_EQ(e.looks.settings, defaults);
    EXPECT_EQ(e.looks.undo.size(), 2u);
    ASSERT_TRUE(e.h->click("Revert"));
    EXPECT_EQ(e.looks.settings, e.looks.saved);
    EXPECT_EQ(e.looks.settings.sun, 2.0f);
    EXPECT_EQ(e.looks.undo.size(), 3u);
    e.h->frame();
    EXPECT_FALSE(e.item("Revert").enabled);
    EXPECT_FALSE(e.item("Save").enabled);
}

TEST(LookChanges, ShowMarksTheLookUnsavedAndSavesTheSameText) {
    Editor e;
    e.dir.write("looks/england.ron", "(fog_max: 0.5)");
    e.looks.settings = e.looks.saved = zvk_game::looks::load("england");
    ASSERT_TRUE(zvk_game::looks::save("england", e.looks.settings));
    const std::string text = zvk_testing::text_of(e.dir.path() / "looks/england.ron");
    e.h->frame();
    ASSERT_TRUE(e.h->click("AO"));
    EXPECT_TRUE(e.looks.dirty());
    e.h->frame();
    EXPECT_TRUE(e.item("Save").enabled);
    ASSERT_TRUE(e.h->click("Save"));
    EXPECT_FALSE(e.looks.dirty());
    EXPECT_EQ(zvk_testing::text_of(e.dir.path() / "looks/england.ron"), text);
}

TEST(LookStadiums, ASwitchSavesFirstAndStaysWhenTheSaveFails) {
    Editor e;
    ASSERT_GE(e.looks.stadiums.size(), 1u);
    // A second stadium to switch to.
    e.looks.stadiums.push_back("zz_other");
    e.h->frame();
    ASSERT_TRUE(e.h->drag("##exposure", {60, 0}, 5));
    const Settings edited = e.looks.settings;
    ASSERT_EQ(e.looks.undo.size(), 1u);

    // A file where the looks folder should be: the save cannot be made.
    e.dir.write("blocked", "x");
    e.env.set("ZVK_LOOKS", (e.dir.path() / "blocked" / "looks").string());
    ASSERT_TRUE(e.h->click("zz_other"));
    EXPECT_EQ(e.looks.stadium, "england");
    EXPECT_EQ(e.looks.settings, edited);
    EXPECT_EQ(e.looks.undo.size(), 1u);
    EXPECT_EQ(e.looks.pending, std::nullopt);
    EXPECT_EQ(e.looks.status.rfind((e.dir.path() / "blocked/looks/england.ron").string() + ": ", 0), 0u)
        << e.looks.status;

    e.env.set("ZVK_LOOKS", (e.dir.path() / "looks").string());
    e.dir.write("looks/zz_other.ron", "(sun: 3.0)");
    ASSERT_TRUE(e.h->hover("zz_other"));
    e.h->input.buttons[0] = true;
    e.h->frame();
    e.h->input.buttons[0] = false;
    e.h->frame();  // the click: saved, then switched
    EXPECT_EQ(zvk_game::looks::load("england"), edited);
    EXPECT_EQ(e.looks.stadium, "zz_other");
    EXPECT_EQ(e.looks.settings.sun, 3.0f);
    EXPECT_TRUE(e.looks.undo.empty());
    EXPECT_TRUE(e.looks.redo.empty());
    EXPECT_EQ(e.looks.status, "Loading zz_other...");
    e.h->frame();  // the build, which fails here without a GPU
    EXPECT_NE(e.looks.status, "Loading zz_other...");
    EXPECT_EQ(e.looks.pending, std::nullopt);
    e.looks.undo_step();
    e.h->frame();
    EXPECT_EQ(e.looks.settings.sun, 3.0f);
    EXPECT_TRUE(e.looks.redo.empty());
}

// Drags and scrolls of any size keep the free camera's pitch and distance.
TEST(LookFreeCamera, PitchAndDistanceStayInTheirRanges) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-5000, 5000);
    Orbit orbit;
    for (int i = 0; i < 2000; ++i) {
        orbit = orbited(orbit, {any(rng), any(rng)}, {any(rng) / 50, any(rng) / 50}, any(rng));
        ASSERT_GE(orbit.pitch, -10.0f);
        ASSERT_LE(orbit.pitch, 89.0f);
        ASSERT_GE(orbit.distance, 2.0f);
        ASSERT_LE(orbit.distance, 1500.0f);
    }
    const Orbit kept = orbited(orbit, {NAN, 1}, {INFINITY, 0}, NAN);
    EXPECT_EQ(kept.yaw, orbit.yaw);
    EXPECT_EQ(kept.distance, orbit.distance);
    EXPECT_EQ(kept.target, orbit.target);

    // One notch up comes closer by e^(-0.1); a drag right of 10 points turns 3 degrees.
    Orbit start;
    const Orbit closer = orbited(start, {10, 0}, {}, 50);
    EXPECT_NEAR(closer.distance, 160 * std::exp(-0.1), 1e-3);
    EXPECT_FLOAT_EQ(closer.yaw, 33);
}

TEST(LookFreeCamera, GesturesOverTheAreaMoveItOnlyWhenFree) {
    Editor e;
    const gui::Vec2 middle{800, 500};
    const Orbit start = e.looks.orbit;
    e.h->input.pointer = middle;
    e.h->input.scroll = {0, 50};
    e.h->frame();
    EXPECT_EQ(e.looks.orbit.distance, start.distance);
    ASSERT_TRUE(e.h->click("Free"));
    EXPECT_TRUE(e.looks.free_camera);
    e.h->input.pointer = middle;
    e.h->input.scroll = {0, 50};
    e.h->frame();
    EXPECT_NEAR(e.looks.orbit.distance, start.distance * std::exp(-0.1), 1e-3);
    for (int i = 0; i < 30; ++i) {
        e.h->input.buttons[0] = true;
        e.h->input.pointer = gui::Vec2{middle.x, middle.y + 20.0f * float(i)};
        e.h->frame();
    }
    e.h->input.buttons[0] = false;
    e.h->frame();
    EXPECT_EQ(e.looks.orbit.pitch, 89.0f);
    // The camera is no change of the look.
    EXPECT_TRUE(e.looks.undo.empty());
}

}  // namespace
}  // namespace zvk_studio::looks
