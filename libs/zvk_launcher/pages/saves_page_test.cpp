// The Saves page on headless frames, with HOME a test folder: the save
// tile's states and slots, backing up, the question and its answers, the
// backups and the recent matches.
#include <fstream>

#include <gtest/gtest.h>

#include "testing/launcher_frames.hpp"
#include "testing/save_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_launcher/app/launcher.hpp"
#include "zvk_launcher/saves/backup.hpp"
#include "zvk_launcher/saves/save.hpp"
#include "zvk_packs/match_record.hpp"

namespace {

namespace fs = std::filesystem;
namespace ts = zvk_testing::save;
using zvk_launcher::app::Launcher;
using zvk_launcher::app::LauncherApp;
using zvk_launcher::app::Page;

// Written out as literal values, so a change of the page's success or failure colour shows up as a
// failing test.
constexpr gui::Rgba kRed{0xE3, 0x6C, 0x5C, 255};
constexpr gui::Rgba kGreen{0x86, 0xC9, 0x7F, 255};

class SavesPage : public ::testing::Test {
protected:
    // The variables are set before save_path is asked, so the path does not depend on the settings
    // of the machine running the test. Only the library is created; a test that needs a save or
    // matches writes them itself.
    void SetUp() override {
        env.set("HOME", dir.path().string());
        env.set("USERPROFILE", std::nullopt);
        env.set("ZVK_SAVE_DIR", std::nullopt);
        save = *zvk_launcher::saves::save_path();
        fs::create_directories(library);
    }

    // Files have to be in place before this call, because the page reads them on its first frame
    // and then keeps what it read. Passing nullopt starts the launcher without a library.
    void start(std::optional<fs::path> library_folder) {
        harness = zvk_testing::start_launcher(app, dir.path() / "root", library_folder, {1360, 1400});
        ASSERT_TRUE(harness);
        launcher().go_to(Page::Saves, true);
        harness->frame();
        harness->frame();
    }

    // Opening the stream truncates an existing file, so a second call replaces the save
    // completely.
    void put_save(const std::vector<std::uint8_t>& bytes) const {
        fs::create_directories(save.parent_path());
        std::ofstream(save, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    std::vector<std::string> files_under(const fs::path& root) const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(e.path().string());
        // Directory iteration has no fixed order; sorting makes two listings comparable. Only the
        // paths are compared, not the contents.
        std::sort(out.begin(), out.end());
        return out;
    }

    const gui::Item& item(const std::string& text) {
        const gui::Item* found = harness->recorder.find(text);
        if (!found) ADD_FAILURE() << "no item " << text;
        // A missing item is reported as a failure, yet the test goes on with this empty one
        // instead of following a null pointer.
        static const gui::Item none{};
        return found ? *found : none;
    }

    Launcher& launcher() { return app->launcher; }

    // A click, then the frame that shows what it did (a new dialog takes
    // its place and size in it).
    bool act(const std::string& button) {
        // The page draws its message before it acts, so without a further frame a test would look
        // for text not drawn yet.
        if (!harness->click(button)) return false;
        harness->frame();
        return true;
    }

    zvk_testing::TempDir dir;
    zvk_testing::ScopedEnv env;
    fs::path library = dir.path() / "library";
    fs::path save;
    LauncherApp* app = nullptr;
    std::unique_ptr<zvk_testing::Harness> harness;
};

TEST_F(SavesPage, ABrokenSaveCanStillBeBackedUpOrDeleted) {
    // Ten bytes give a file that exists but does not parse, which is the string case of the save
    // state.
    put_save(std::vector<std::uint8_t>(10, 7));
    start(library);
    EXPECT_EQ(item("The save does not read: too short for a save").text_colour, kRed);
    EXPECT_TRUE(item("Back up now").enabled);
    EXPECT_TRUE(item("Delete the save").enabled);
    ASSERT_TRUE(act("Back up now"));
    EXPECT_EQ(item("Backed up.").text_colour, kGreen);
    EXPECT_TRUE(harness->recorder.find("Backups (1)"));
    EXPECT_TRUE(harness->recorder.find("yours"));
}

TEST_F(SavesPage, SlotsShowTheirCardsTheLastUsedMarkAndTheirProgressOnHover) {
    ts::Spec spec;
    spec.slots[0] = {.used = true, .cards = 12, .house = 2, .house_place = 3, .house_cup = 4, .world_cup = 5,
                     .world_cup_place = 6};
    spec.slots[3] = {.used = true, .cards = 40};
    spec.last_used = 3;
    put_save(ts::write(spec));
    start(library);
    bool intact_line = false;
    for (const auto& i : harness->recorder.items) {
        // The time of writing differs on each run, so only the text around it is compared.
        if (i.text.rfind("Intact, last written ", 0) == 0 && i.text.find("(UTC).") != std::string::npos) {
            intact_line = i.text_colour == kGreen;
        }
    }
    EXPECT_TRUE(intact_line);
    EXPECT_TRUE(harness->recorder.find("Slot 1: 12 Skyhoop cards"));
    // Slots 2 and 3 were left out of the spec and count as unused.
    EXPECT_EQ(item("Slot 2: empty").text_colour, (gui::Rgba{0xA8, 0x9A, 0x82, 255}));
    EXPECT_EQ(item("Slot 4: 40 Skyhoop cards  (the last used)").text_colour, (gui::Rgba{0xEF, 0xE4, 0xCC, 255}));
    ASSERT_TRUE(harness->hover("Slot 1: 12 Skyhoop cards"));
    bool tip = false;
    for (const auto& i : harness->recorder.items) {
        // The tooltip is logged as an item of its own only while the pointer is over the label,
        // hence the hover before.
        tip = tip || (i.kind == gui::ItemKind::Tooltip && i.text == "House 2, cup 4 (place 3); World Cup 5 (place 6)");
    }
    EXPECT_TRUE(tip);

    // A damaged save keeps its slots.
    spec.damaged_checksum = true;
    put_save(ts::write(spec));
    // Writing the file alone changes nothing on the page; entering it afresh is what makes it read
    // the save again.
    launcher().go_to(Page::Saves, true);
    harness->frame();
    harness->frame();
    bool damaged = false;
    for (const auto& i : harness->recorder.items) {
        damaged = damaged || i.text.rfind("Damaged (its check does not hold): the game would not load it. Written ", 0) == 0;
    }
    EXPECT_TRUE(damaged);
    EXPECT_TRUE(harness->recorder.find("Slot 4: 40 Skyhoop cards  (the last used)"));
}

TEST_F(SavesPage, DeletingTheSaveBacksItUpFirstAndCancellingChangesNothing) {
    put_save(ts::write({}));
    start(library);
    // Taken over the whole test folder, so a backup made by mistake while cancelling would show up
    // as an extra path.
    const auto before = files_under(dir.path());
    // Escape, a click outside and Cancel each answer no.
    ASSERT_TRUE(act("Delete the save"));
    ASSERT_TRUE(harness->recorder.find("Delete the save?"));
    harness->input.keys_pressed = {gui::Key::Escape};
    harness->frame();
    harness->frame();
    EXPECT_FALSE(launcher().saves_view.question);
    ASSERT_TRUE(act("Delete the save"));
    // A point near the lower left corner of the 1360 by 1400 window, away from the dialog. The
    // button goes down in one frame and up in the next, as a real click does.
    harness->input.pointer = gui::Vec2{5, 1395};
    harness->input.buttons[0] = true;
    harness->frame();
    harness->input.buttons[0] = false;
    harness->frame();
    harness->frame();
    EXPECT_FALSE(launcher().saves_view.question);
    ASSERT_TRUE(act("Delete the save"));
    ASSERT_TRUE(act("Cancel"));
    EXPECT_FALSE(launcher().saves_view.question);
    // Three refusals later the paths are the same, and no message was set either.
    EXPECT_EQ(files_under(dir.path()), before);
    EXPECT_FALSE(launcher().saves_view.message);

    ASSERT_TRUE(act("Delete the save"));
    ASSERT_TRUE(act("Delete it"));
    EXPECT_FALSE(fs::exists(save));
    EXPECT_EQ(item("Save deleted (a backup was made first).").text_colour, kGreen);
    EXPECT_TRUE(harness->recorder.find("No save yet: the game makes one the first time it saves."));
    // One backup, made by the deletion itself; it counts as the player's own because it is made
    // with the automatic flag false.
    ASSERT_EQ(launcher().saves_view.backups.size(), 1u);
    EXPECT_FALSE(launcher().saves_view.backups[0].automatic);
    // With the save gone the state is back to none, which disables the button.
    EXPECT_FALSE(item("Back up now").enabled);

    // Restoring the backup brings it back; the tab then starts the page afresh.
    EXPECT_LE(item("Delete").rect.max.x, 1360) << "the row's buttons on the screen";
    ASSERT_TRUE(act("Restore"));
    ASSERT_TRUE(harness->recorder.find("Restore this backup?"));
    ASSERT_TRUE(act("Restore it"));
    EXPECT_TRUE(fs::exists(save));
    EXPECT_EQ(item("Restored the copy of " + launcher().saves_view.backups.back().name + ".").text_colour, kGreen);
    // Entering the page again replaces the view, so the message goes, and the same frame loads the
    // new view.
    launcher().go_to(Page::Saves, true);
    harness->frame();
    EXPECT_FALSE(launcher().saves_view.message);
    EXPECT_TRUE(launcher().saves_view.loaded);
}

// Deleting relies on a backup being made first. With no library to hold one, the confirmed
// deletion is refused as well and the save stays.
TEST_F(SavesPage, WithoutALibraryNothingIsBackedUpOrDeleted) {
    put_save(ts::write({}));
    start(std::nullopt);
    EXPECT_TRUE(harness->recorder.find("Backups (0)"));
    EXPECT_TRUE(harness->recorder.find("None yet."));
    ASSERT_TRUE(act("Back up now"));
    EXPECT_EQ(item("no save or no library folder").text_colour, kRed);
    ASSERT_TRUE(act("Delete the save"));
    ASSERT_TRUE(act("Delete it"));
    EXPECT_TRUE(harness->recorder.find("no save folder or no library folder"));
    EXPECT_TRUE(fs::exists(save));
}

TEST_F(SavesPage, RecentMatchesShowTheStadiumOfASkyhoopMatchAndTheGameplayPacks) {
    // The kind is in capitals to check that the page ignores case; the second match has no packs
    // and so gets no badge.
    zvk_packs::MatchRecord skyhoop{"2024-05-01 12:00:00", "Arena", {"Reds", "Blues"}, {3, 1}, "SKYHP", {{"fast", "1.0"}}};
    zvk_packs::MatchRecord friendly{"2024-05-01 13:00:00", "Field", {"Greens", "Golds"}, {0, 2}, "friendly", {}};
    std::ofstream records(library / "matches.ron");
    records << zvk_packs::match_line(skyhoop).value() << "\n" << zvk_packs::match_line(friendly).value() << "\n";
    // Closing flushes the lines to the file before the launcher reads it.
    records.close();
    start(library);
    const auto& items = harness->recorder.items;
    const auto at = [&](const std::string& text) {
        return std::find_if(items.begin(), items.end(), [&](const gui::Item& i) { return i.text == text; });
    };
    ASSERT_NE(at("Greens 0 - 2 Golds"), items.end());
    ASSERT_NE(at("Reds 3 - 1 Blues"), items.end());
    // Items are logged in drawing order, so the earlier iterator is the row higher up. The records
    // were written oldest first, the reverse of what is expected here.
    EXPECT_LT(at("Greens 0 - 2 Golds"), at("Reds 3 - 1 Blues")) << "newest first";
    EXPECT_NE(at("Arena, 2024-05-01 12:00:00 UTC"), items.end());
    EXPECT_NE(at("friendly, 2024-05-01 13:00:00 UTC"), items.end());
    EXPECT_EQ(item(" Gameplay: fast ").text_colour, (gui::Rgba{0x15, 0x10, 0x0B, 255}));
    const gui::Rect badge = item(" Gameplay: fast ").rect;
    bool beneath = false;
    for (const auto& shape : harness->recorder.shapes) {
        // The filled shape has to start at the label's own corner, which ties it to this text and
        // not to another rectangle in the same colour.
        beneath = beneath || (shape.kind == gui::ShapeKind::RectFilled && shape.points.at(0).x == badge.min.x &&
                              shape.points.at(0).y == badge.min.y && shape.colours.at(0) == gui::Rgba{0xE8, 0xBB, 0x5C, 255});
    }
    EXPECT_TRUE(beneath) << "the badge's warning colour";
}

}  // namespace
