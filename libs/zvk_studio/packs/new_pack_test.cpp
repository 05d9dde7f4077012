/*
 * Drives the new-pack window through the studio harness as a user would. The fixture opens the
 * form by its button, each test fills it and clicks, and the results are read from three places:
 * the editor's state, its status line, and the pack and profile files on disk. The profile shows
 * whether a new pack was turned on.
 */
#include "zvk_studio/packs/new_pack.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "testing/pack_writer.hpp"
#include "testing/studio_workbench.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_packs/profile.hpp"

namespace zvk_studio::packs {
namespace {
namespace fs = std::filesystem;

// Must match the note in new_pack_window letter for letter, because the tests look the note up by
// its text; with another wording the checks that it is absent would prove nothing.
const std::string bad_id = "The id is author.name: lower case letters, digits, - and _.";

using zvk_testing::text_of;

struct NewPackWindow : zvk_testing::Workbench {
    void SetUp() override {
        start();
        ASSERT_TRUE(harness->click("New pack..."));
        harness->frame();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use
        // editor->new_pack without checking it first.
        ASSERT_TRUE(editor->new_pack);
    }
    // Writes straight into the form, past the text fields, then draws a frame so that the button
    // and the note follow the new values. The form has to be open.
    void fill(const std::string& id, const std::string& name) {
        editor->new_pack->id = id;
        editor->new_pack->name = name;
        harness->frame();
    }
};

TEST_F(NewPackWindow, OnlyAPackIdAndANameMakeItComplete) {
    EXPECT_TRUE(item("A new pack"));
    EXPECT_EQ(editor->new_pack->id, "");
    EXPECT_TRUE(editor->new_pack->in_library);
    EXPECT_FALSE(item("Make it")->enabled);
    EXPECT_FALSE(item(bad_id));

    // Each id breaks the rule in its own way: no dot, an empty part between dots, capitals, a
    // blank inside.
    for (const char* id : {"my-pack", "you..pack", "You.Pack", "you.my pack"}) {
        fill(id, "My pack");
        EXPECT_FALSE(item("Make it")->enabled) << id;
        ASSERT_TRUE(item(bad_id)) << id;
        // The value of note_amber, written out.
        EXPECT_EQ(item(bad_id)->text_colour, (gui::Rgba{232, 187, 92, 255}));
    }
    // The id is fine here, so there is no note; the blank name alone keeps the button off.
    fill("you.my-pack", "   ");
    EXPECT_FALSE(item("Make it")->enabled);
    EXPECT_FALSE(item(bad_id));

    // Typed as an author would.
    fill("", "");
    // Goes through the text fields this time, which shows that they are tied to the form.
    ASSERT_TRUE(harness->type("##new pack id", "you.my-pack"));
    ASSERT_TRUE(harness->type("##new pack name", "My pack"));
    EXPECT_EQ(editor->new_pack->id, "you.my-pack");
    EXPECT_TRUE(item("Make it")->enabled);
    EXPECT_FALSE(item(bad_id));
}

TEST_F(NewPackWindow, EscapeAndTheBackdropLeaveItOpenAndCancelClosesIt) {
    fill("you.my-pack", "My pack");
    harness->input.keys_pressed = {gui::Key::Escape};
    harness->frame();
    // The press and the release are in separate frames, together making one click on the backdrop.
    harness->input.pointer = gui::Vec2{5, 890};
    harness->input.buttons[0] = true;
    harness->frame();
    harness->input.buttons[0] = false;
    harness->frame();
    ASSERT_TRUE(editor->new_pack);
    EXPECT_EQ(editor->new_pack->id, "you.my-pack");
    ASSERT_TRUE(harness->click("Cancel"));
    EXPECT_FALSE(editor->new_pack);
    EXPECT_FALSE(editor->pack);
}

TEST_F(NewPackWindow, MadeInTheLibraryItIsOpenedAndOnTopOfTheProfile) {
    const fs::path profile = library.library() / "profile.ron";
    // An entry that is already on makes the order visible: the new pack has to land before it, at
    // index 0.
    zvk_testing::write_file(library.library(), "profile.ron",
                            zvk_testing::profile_ron({.packs = {{"test.other", true}}}));
    // The blanks around the name must be gone from the manifest compared below.
    fill("you.my-pack", "  My pack ");
    ASSERT_TRUE(harness->click("Make it"));
    EXPECT_FALSE(editor->new_pack);
    const fs::path folder = library.packs() / "you.my-pack";
    ASSERT_TRUE(editor->pack) << editor->status;
    EXPECT_EQ(editor->pack->dir, folder);
    EXPECT_EQ(editor->pack->manifest, zvk_packs::Manifest::make("you.my-pack", "My pack"));
    EXPECT_EQ(editor->status, fmt::format("Opened {}.", folder.string()));
    // The profile ends up with two entries, but "test.other" has no folder in the library, so one
    // pack counts as installed.
    ASSERT_EQ(editor->installed_packs.size(), 1u);
    auto read = zvk_packs::Profile::read(profile);
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_EQ(read->packs.size(), 2u);
    EXPECT_EQ(read->packs[0], (zvk_packs::Entry{"you.my-pack", true}));
    EXPECT_EQ(read->packs[1].id, "test.other");
}

TEST_F(NewPackWindow, APackThereAlreadyIsNotMadeAgain) {
    const fs::path folder = zvk_testing::write_pack(library.packs() / "you.my-pack", {.id = "you.my-pack", .name = "Old"});
    fill("you.my-pack", "My pack");
    ASSERT_TRUE(harness->click("Make it"));
    EXPECT_FALSE(editor->new_pack);
    EXPECT_FALSE(editor->pack);
    EXPECT_EQ(editor->status, fmt::format("{}: a pack is there already", folder.string()));
    // The whole text is compared, so the refused attempt must not have touched the old manifest.
    EXPECT_EQ(text_of(folder / "pack.ron"), zvk_testing::pack_ron({.id = "you.my-pack", .name = "Old"}));
}

TEST_F(NewPackWindow, MadeOutsideTheLibraryTheProfileStaysAsItWas) {
    // Compared as raw text at the end, so even a rewrite with the same meaning would be noticed.
    const fs::path profile =
        zvk_testing::write_file(library.library(), "profile.ron", "Profile(packs: [(id: \"test.other\", enabled: false)])\n");
    const std::string before = text_of(profile);
    editor->new_pack->in_library = false;
    fill("you.my-pack", "My pack");
    // A cancelled picker makes nothing and says nothing.
    harness->pickers.answers = {std::nullopt};
    ASSERT_TRUE(harness->click("Make it"));
    EXPECT_FALSE(editor->new_pack);
    EXPECT_FALSE(editor->pack);
    EXPECT_EQ(editor->status, "");

    ASSERT_TRUE(harness->click("New pack..."));
    harness->frame();
    ASSERT_TRUE(editor->new_pack);
    // The reopened form is a fresh one with in_library on again, so it has to be switched off a
    // second time.
    editor->new_pack->in_library = false;
    fill("you.my-pack", "My pack");
    // The answer is the parent folder; the pack itself goes to "you.my-pack" inside it.
    harness->pickers.answers = {std::vector<fs::path>{work}};
    ASSERT_TRUE(harness->click("Make it"));
    ASSERT_TRUE(editor->pack) << editor->status;
    EXPECT_EQ(editor->pack->dir, work / "you.my-pack");
    EXPECT_TRUE(fs::exists(work / "you.my-pack" / "pack.ron"));
    EXPECT_EQ(text_of(profile), before);
}

}  // namespace
}  // namespace zvk_studio::packs
