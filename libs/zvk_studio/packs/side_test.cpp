/*
 * Drives the side panel through the workbench harness as a user would, by clicking, typing and
 * hovering, then checks the items drawn, the editor's state and the saved pack.ron. start() opens
 * the workbench, with or without a pack, and each later frame draws from whatever the editor then
 * holds. Several tests therefore change the editor directly and call frame() before looking. A
 * click's effect on items drawn from earlier state also shows only in the next frame, which is why
 * extra frame() calls follow some clicks.
 */
#include "zvk_studio/packs/side.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "testing/pack_writer.hpp"
#include "testing/studio_workbench.hpp"
#include "testing/temp_dir.hpp"

namespace zvk_studio::packs {
namespace {
namespace fs = std::filesystem;

// The expected colours are written out as numbers and not taken from the panel's own constants, so
// a changed colour there fails these tests.
constexpr gui::Rgba red{227, 108, 92, 255};
constexpr gui::Rgba amber{232, 187, 92, 255};
constexpr gui::Rgba green{134, 201, 127, 255};

using zvk_testing::text_of;

using SidePanel = zvk_testing::Workbench;

TEST_F(SidePanel, WithoutAPackOnlyMakingAndOpeningAreOffered) {
    start();
    EXPECT_TRUE(item("Pack"));
    EXPECT_TRUE(item("New pack..."));
    EXPECT_FALSE(item("Your installed packs"));
    EXPECT_TRUE(item("No pack open"));
    EXPECT_FALSE(item("Contents"));

    // A cancelled picker changes nothing; a picked folder is opened.
    const fs::path folder = zvk_testing::write_pack(work / "picked", {.id = "test.picked"});
    // Answers are used in order: the first click gets a cancelled picker, the second the folder.
    harness->pickers.answers = {std::nullopt, std::vector<fs::path>{folder}};
    ASSERT_TRUE(harness->click("Open a folder..."));
    EXPECT_FALSE(editor->pack);
    ASSERT_TRUE(harness->click("Open a folder..."));
    ASSERT_TRUE(editor->pack);
    EXPECT_EQ(editor->pack->dir, folder);
    // Both clicks reached the picker, so the first one left no pack open because of its answer and
    // not because the button was missed.
    EXPECT_EQ(harness->pickers.calls.size(), 2u);
    EXPECT_TRUE(item("Contents"));
}

TEST_F(SidePanel, InstalledPacksAreListedAndOpenOnAClick) {
    // Written before start(), so the pack is there when the workbench reads the library.
    const fs::path installed = zvk_testing::write_pack(library.packs() / "lib", {.id = "test.lib", .name = "Lib"});
    start();
    ASSERT_TRUE(item("Your installed packs"));
    EXPECT_FALSE(item("Lib  (test.lib)"));  // closed at first
    ASSERT_TRUE(harness->click("Your installed packs"));
    // Two spaces stand between name and id, as in the panel's format; the harness finds items by
    // their exact text.
    ASSERT_TRUE(harness->click("Lib  (test.lib)"));
    ASSERT_TRUE(editor->pack);
    EXPECT_EQ(editor->pack->dir, installed);
}

TEST_F(SidePanel, SummaryAndContentsGroupSlotsByKind) {
    start(zvk_testing::write_pack(work / "p", {.id = "test.p"}));
    EXPECT_TRUE(item("Changes: nothing yet"));
    EXPECT_TRUE(item("Nothing yet: add textures, movies or stadiums in the other tabs, or files in the pack's folder."));

    // The slots are set by hand, with no files behind them, because the panel draws from this list
    // and not from the folder.
    editor->slots.clear();
    // Gives t00 to t11, added ahead of the hud slots so that hud coming first on screen must be
    // the work of grouping and not of insertion order.
    for (int i = 0; i < 12; ++i) editor->slots.push_back(fmt::format("textures/t{:02}", i));
    for (const char* name : {"c", "a", "b"}) editor->slots.push_back(fmt::format("hud/{}", name));
    harness->frame();
    EXPECT_TRUE(item("Changes: 3 hud, 12 textures"));
    const gui::Item* hud = item("hud (3)");
    const gui::Item* textures = item("textures (12)");
    ASSERT_TRUE(hud && textures);
    // y grows downwards, so the smaller value is the item higher up.
    EXPECT_LT(hud->rect.min.y, textures->rect.min.y);
    EXPECT_FALSE(item("Nothing yet: add textures, movies or stadiums in the other tabs, or files in the pack's folder."));
    // Entries keep the slots' order.
    ASSERT_TRUE(harness->click("hud (3)"));
    ASSERT_TRUE(item("c") && item("a") && item("b"));
    // The names went in as c, a, b, an order that sorting would change.
    EXPECT_LT(item("c")->rect.min.y, item("a")->rect.min.y);
    EXPECT_LT(item("a")->rect.min.y, item("b")->rect.min.y);
}

TEST_F(SidePanel, FindingsShowInTheirColoursAndOrder) {
    start(zvk_testing::write_pack(work / "p", {.id = "test.p"}));
    // Drops whatever opening the pack reported, so the panel has an empty list to draw.
    editor->findings.clear();
    harness->frame();
    ASSERT_TRUE(item("No problems found."));
    EXPECT_EQ(item("No problems found.")->text_colour, green);

    // The warning comes first on purpose: a panel that sorted by severity would put the error on
    // top.
    editor->findings = {{zvk_packs::Severity::Warning, "first, a warning"}, {zvk_packs::Severity::Error, "then an error"}};
    harness->frame();
    EXPECT_FALSE(item("No problems found."));
    const gui::Item* warning = item("first, a warning");
    const gui::Item* error = item("then an error");
    ASSERT_TRUE(warning && error);
    EXPECT_EQ(warning->text_colour, amber);
    EXPECT_EQ(error->text_colour, red);
    EXPECT_LT(warning->rect.min.y, error->rect.min.y);
}

TEST_F(SidePanel, SaveAndRevertOnlyWhileThereIsAnEdit) {
    const fs::path folder = zvk_testing::write_pack(work / "p", {.id = "test.p", .name = "Old"});
    start(folder);
    EXPECT_FALSE(item("Save    Ctrl+S")->enabled);
    EXPECT_FALSE(item("Revert")->enabled);

    // Typing adds to the end of the field, so "Old" becomes "Old and new".
    ASSERT_TRUE(harness->type("##name", " and new"));
    EXPECT_EQ(editor->manifest.name, "Old and new");
    EXPECT_TRUE(item("Save    Ctrl+S")->enabled);
    ASSERT_TRUE(harness->click("Revert"));
    // The panel works out dirty before it handles Revert, so the buttons are drawn as disabled
    // only in the next frame.
    harness->frame();
    EXPECT_EQ(editor->manifest.name, "Old");
    EXPECT_FALSE(item("Revert")->enabled);

    ASSERT_TRUE(harness->click("+minor"));
    EXPECT_EQ(editor->manifest.version, "1.1.0");
    ASSERT_TRUE(harness->click("Save    Ctrl+S"));
    EXPECT_EQ(editor->status, fmt::format("Saved {}.", (folder / "pack.ron").string()));
    // Another frame for the same reason: the one that handled the click had already drawn Save as
    // enabled.
    harness->frame();
    EXPECT_FALSE(item("Save    Ctrl+S")->enabled);
    EXPECT_FALSE(item("Revert")->enabled);
    EXPECT_NE(text_of(folder / "pack.ron").find("\"1.1.0\""), std::string::npos);
}

TEST_F(SidePanel, SourceOfBlanksIsNoneAndLeadingBlanksAreKept) {
    const fs::path folder = zvk_testing::write_pack(work / "p", {.id = "test.p"});
    start(folder);
    ASSERT_TRUE(harness->hover("##id"));
    // The tooltip is looked for one frame after the pointer comes to rest on the field.
    harness->frame();
    ASSERT_TRUE(item("author.name: lower case, digits, - and _"));
    EXPECT_EQ(item("author.name: lower case, digits, - and _")->kind, gui::ItemKind::Tooltip);

    ASSERT_TRUE(harness->type("##source", "   "));
    EXPECT_EQ(editor->manifest.source, std::nullopt);
    // The blanks typed before were stored as no source, so the field starts empty again and the
    // result has two leading spaces, not five.
    ASSERT_TRUE(harness->type("##source", "  https://example.org/p"));
    EXPECT_EQ(editor->manifest.source, std::optional<std::string>("  https://example.org/p"));
    // Clearing the source directly and saving shows that a missing one is left out of the file
    // altogether, key included.
    editor->manifest.source.reset();
    editor->save();
    EXPECT_EQ(text_of(folder / "pack.ron").find("source"), std::string::npos);
}

TEST_F(SidePanel, StoreStatementComesAndGoesWithItsBoxes) {
    const fs::path folder = zvk_testing::write_pack(work / "p", {.id = "test.p"});
    start(folder);
    // The check box is found by its label with "##" in front, so this text must follow the panel's
    // wording exactly.
    const std::string own = "##Everything in this pack is our own work, or used with permission and credited below";
    ASSERT_FALSE(editor->manifest.declaration);
    // A pack without a statement gets no reminder, although it has no licence either.
    EXPECT_FALSE(item("Not ready for the store: no licence."));
    EXPECT_TRUE(item("Choose..."));

    ASSERT_TRUE(harness->click(own));
    ASSERT_TRUE(editor->manifest.declaration);
    EXPECT_TRUE(editor->manifest.declaration->own_work);
    harness->frame();
    ASSERT_TRUE(item("Not ready for the store: no licence."));
    EXPECT_EQ(item("Not ready for the store: no licence.")->text_colour, amber);

    ASSERT_TRUE(harness->click(own));
    EXPECT_FALSE(editor->manifest.declaration);
    // Ticking and unticking leads back to no statement at all, not to an empty one, so the
    // manifest equals the saved one again.
    EXPECT_FALSE(editor->dirty());
    harness->frame();
    EXPECT_FALSE(item("Not ready for the store: no licence."));

    // A licence with the box off: a statement that is not ready.
    ASSERT_TRUE(harness->click("##store licence"));
    harness->frame();  // the list settles where it fits
    ASSERT_TRUE(harness->click("CC BY 4.0"));
    ASSERT_TRUE(editor->manifest.declaration);
    EXPECT_EQ(editor->manifest.declaration->licence, "CC BY 4.0");
    EXPECT_FALSE(editor->manifest.declaration->own_work);
    harness->frame();
    // With a licence chosen, the next thing missing is the unticked statement, so the message
    // changes from the one about the licence.
    const std::string not_ticked =
        "Not ready for the store: the statement that everything in it is the authors' own work is not ticked.";
    ASSERT_TRUE(item(not_ticked));
    EXPECT_EQ(item(not_ticked)->text_colour, amber);
    EXPECT_TRUE(item("CC BY 4.0"));

    editor->save();
    EXPECT_NE(text_of(folder / "pack.ron").find("CC BY 4.0"), std::string::npos);
    // Back to nothing: the saved manifest has no statement.
    editor->manifest.declaration->licence.clear();
    // The statement is now empty but still present. The panel's copy equals it, so drawing finds
    // no change and does not remove it.
    harness->frame();
    EXPECT_TRUE(editor->manifest.declaration);  // changed outside the section: left as it is
    // The first click ticks the box and the second unticks it; that second change finds everything
    // empty and removes the statement.
    ASSERT_TRUE(harness->click(own));
    ASSERT_TRUE(harness->click(own));
    EXPECT_FALSE(editor->manifest.declaration);
    editor->save();
    // The key must be gone from the file, not written with empty values.
    EXPECT_EQ(text_of(folder / "pack.ron").find("declaration"), std::string::npos);
    EXPECT_EQ(text_of(folder / "pack.ron").find("licence"), std::string::npos);
}

TEST(PackCounts, OneTextPerKindInKindOrder) {
    // Each pair becomes the count followed by the kind, in the order given.
    EXPECT_EQ(counts({{"hud", 3}, {"textures", 12}}), (std::vector<std::string>{"3 hud", "12 textures"}));
}

}  // namespace
}  // namespace zvk_studio::packs
