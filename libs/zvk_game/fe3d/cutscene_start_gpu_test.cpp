// Opening a cutscene for the painter: its notes and its length line, with
// slow motion stretching the length only when its speed is usable.

#include <sstream>

#include <gtest/gtest.h>

#include "testing/cutscene_writer.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe3d/cutscene_start.hpp"

namespace {

namespace writer = zvk_testing::cutscene;

// A 10 s camera move, slowed from 2 s to 4 s by `speed`, and a role
// without a clip that loading notes.
writer::Files feintro(const std::string& speed) {
    // The speed becomes part of the trigger names, so each speed needs its own set of files. The
    // role "Walker" asks for the clip "nowhere", which no set holds, and that gives the note the
    // test looks for.
    writer::Folder f;
    f.name = "feintro";
    f.script = {{"CUTSCENE", "feintro", {}}, writer::character("Cam", {{"CHARACTER_TYPE", "eCAMERA"}}),
                writer::role("Cam", "cam"), writer::role("Walker", "nowhere")};
    zvk_testing::fas::Set cam;
    cam.anims.push_back(writer::moving("cam", 240, {0, 0, -5}, {0, 0, -4}, 0, 2));
    f.sets = {{"a_cam.fas", cam, writer::chain_skeleton({"cam_root", "camera"})}};
    zvk_testing::btf::Btf list;
    // Slow motion goes on at 2 s and off at 4 s, so 2 s of the 10 are affected.
    list.lists = {writer::triggers("cam", {{"ON_CS_SLOWMO_" + speed, {2}}, {"OFF_CS_SLOWMO_" + speed, {4}}})};
    f.triggers = {{"feintro.btf", list}};
    return writer::write(f);
}

// Only a renderer is made here; the tests write and open their own data, since the files differ
// from test to test.
class Fe3dCutscene : public zvk_render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        make_renderer();
    }
};

TEST_F(Fe3dCutscene, TellsNotesAndTheStretchedLength) {
    struct Case {
        std::string speed;
        std::string length;
    };
    // At 0.5 the 2 slowed seconds take 4, so 10 - 2 + 4 = 12. At 1 nothing changes. Dividing by
    // the rest would give an endless length for 0, 10 - 2 - 2 = 6 for -1 and no number for NaN;
    // these must stay at 10.
    const std::vector<Case> cases = {{"0.5", "12.0"}, {"1", "10.0"}, {"0", "10.0"}, {"-1", "10.0"}, {"NaN", "10.0"}};
    for (const Case& c : cases) {
        zvk_testing::TempDir dir;
        for (const auto& [name, bytes] : feintro(c.speed)) dir.write(name, bytes);
        auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        std::ostringstream log;
        const auto cutscene = zvk_game::fe3d::open_cutscene(gpu, *renderer, *vfs, "feintro", {"Carrow", "Vask"}, {}, log);
        ASSERT_TRUE(cutscene) << c.speed << ": " << log.str();
        const std::string told = log.str();
        EXPECT_NE(told.find("  note: feintro: clip nowhere not found\n"), std::string::npos) << c.speed << ": " << told;
        // Checked at the end of the log because the length line follows the notes.
        EXPECT_TRUE(told.ends_with("cutscene feintro: " + c.length + " s\n")) << c.speed << ": " << told;
    }
}

TEST_F(Fe3dCutscene, TheGameDatasIntroPlaysOverCarrowAndVask) {
    zvk_testing::TempDir dir;
    const auto written = zvk_testing::game_data::write_all(dir.path());
    ASSERT_TRUE(written) << written.error();
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    std::ostringstream log;
    const auto intro = zvk_game::fe3d::open_cutscene(gpu, *renderer, *vfs, "feintro", {"Carrow", "Vask"}, {}, log);
    ASSERT_TRUE(intro) << log.str();
    // Compared whole, so a single note about the game data would fail the test.
    EXPECT_EQ(log.str(), "cutscene feintro: 8.5 s\n");
    EXPECT_EQ(intro->actors.size(), 2u) << "the two chasers; the camera is a shot";
    std::vector<std::string> names;
    // Starts at -1 rather than 0, so an event at the very start is inside the range even if its
    // lower end is left out.
    for (const auto* e : intro->events_between(-1, intro->played_length())) names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<std::string>{"CS_SUBT_Intro", "CS_SUBT_Intro_END"}));
}

TEST_F(Fe3dCutscene, ACutsceneThatDoesNotLoadIsTold) {
    zvk_testing::TempDir dir;
    // Gives the folder one file that has nothing to do with cutscenes: the vfs opens, and the
    // failure comes from loading the cutscene.
    dir.write("README", std::string_view("data"));
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    std::ostringstream log;
    EXPECT_FALSE(zvk_game::fe3d::open_cutscene(gpu, *renderer, *vfs, "feintro", {"Carrow", "Vask"}, {}, log));
    EXPECT_TRUE(log.str().starts_with("cutscene feintro: ")) << log.str();
    // A length line would end in " s"; its absence shows that the error is told in its place.
    EXPECT_EQ(log.str().find(" s\n"), std::string::npos) << log.str();
}

}  // namespace
