/*
 * Runs the tab inside a workbench without a person at it: a test sets the editor's fields or
 * clicks an item, draws a frame, then looks at the items recorded, the editor's state and the
 * files on disk. Items are found by their exact text, so a changed label or message breaks these
 * tests. What is drawn follows a change only after another frame, which is why `frame()` comes
 * between setting a field and checking or clicking.
 */
#include "zvk_studio/packs/tuning.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "testing/pack_writer.hpp"
#include "testing/studio_workbench.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_core/rust_fmt.hpp"
#include "zvk_sim/console_table.hpp"

namespace zvk_studio::packs::tuning {
namespace {
namespace fs = std::filesystem;
using zvk_sim::console::Def;
using zvk_sim::console::Scope;
using zvk_testing::text_of;

const std::string gameplay_only =
    "Tuning changes how the game plays, so it is for Gameplay packs only: set the pack's kind to Gameplay (on the "
    "left) and save, then come back.";

// The first entry of the table that `wanted` accepts.
const Def& first_table_entry(const std::function<bool(const Def&)>& wanted) {
    // Searching by property lets a test take any fitting entry without naming it.
    const auto table = zvk_sim::console::table();
    const auto found = std::find_if(table.begin(), table.end(), wanted);
    EXPECT_NE(found, table.end());
    return *found;
}

struct TuningTab : zvk_testing::Workbench {
    fs::path pack;
    void open(const std::string& kind = "Gameplay") {
        // Writes a pack just when the test hasn't set one, so a test can lay out its scripts first
        // and still call this. `kind` then has no effect.
        if (pack.empty()) pack = zvk_testing::write_pack(work / "p", {.id = "test.p", .kind = kind});
        start(pack);
        editor->tab = Tab::Tuning;
        harness->frame();
    }
    void make(const std::string& name) {
        editor->tuning.new_name = name;
        // The button's enabled state is worked out while drawing, so the new name needs a frame
        // before the click. The frame after it draws the script just opened.
        harness->frame();
        ASSERT_TRUE(harness->click("Make it")) << name;
        harness->frame();
    }
    // The side panel has a "Revert" of its own, drawn first: this clicks
    // the last item of the text, the tab's.
    bool click_last(const std::string& text) {
        const gui::Item* found = nullptr;
        for (const gui::Item& i : harness->recorder.items)
            if (i.text == text) found = &i;
        if (!found) return false;
        // The middle of the item, worked out before more frames are drawn, since `found` points
        // into the recorder's list.
        harness->input.pointer = gui::Vec2{(found->rect.min.x + found->rect.max.x) / 2,
                                           (found->rect.min.y + found->rect.max.y) / 2};
        // Moving, pressing and releasing each get a frame of their own: an ImGui button needs to
        // see the pointer over it and the press before the release counts as a click.
        harness->frame();
        harness->input.buttons[0] = true;
        harness->frame();
        harness->input.buttons[0] = false;
        harness->frame();
        return true;
    }
    bool make_enabled() {
        harness->frame();
        const gui::Item* button = item("Make it");
        return button && button->enabled;
    }
};

TEST_F(TuningTab, OnlyGameplayPacksGetTheEditorEvenBeforeTheKindIsSaved) {
    open("Visual");
    EXPECT_TRUE(item(gameplay_only));
    EXPECT_FALSE(item("Make it"));
    EXPECT_FALSE(item("registry"));
    // Changed in memory alone, with no save, to show that the tab follows the edited manifest.
    editor->manifest.kind = zvk_packs::Kind::Gameplay;
    harness->frame();
    EXPECT_FALSE(item(gameplay_only));
    EXPECT_TRUE(item("Make it"));
    EXPECT_TRUE(item("Open a script above, or make one."));
}

TEST_F(TuningTab, NewScriptsLandInsideTheTuningFolder) {
    open();
    struct Case {
        std::string typed;
        std::string made;  // relative to the pack
    };
    // In turn: outer blanks and a capital extension, a leading slash, an empty part in the middle,
    // and the folder's name typed twice. Each is made while the one before is still open, which
    // works because that one has no edits.
    for (const Case& c : {Case{" tuning/match.CLI ", "tuning/match.CLI"}, Case{"/x.cli", "tuning/x.cli"},
                          Case{"teams//y.cli", "tuning/teams/y.cli"}, Case{"tuning/tuning/teams/Carrow/aim.cli",
                                                                            "tuning/teams/Carrow/aim.cli"}}) {
        make(c.typed);
        const fs::path file = pack / c.made;
        EXPECT_EQ(text_of(file), "# Tuning: one console entry a line\n") << c.typed;
        EXPECT_EQ(editor->tuning.script.file, file) << c.typed;
        EXPECT_EQ(editor->tuning.new_name, "");
    }
    EXPECT_TRUE(item("tuning/teams/Carrow/aim.cli"));

    // "a..b.cli" would stay inside the folder, yet it is refused as well, since two dots anywhere
    // in the name are enough.
    for (const std::string bad : {"a..b.cli", "x.txt", "", "../up.cli"}) {
        editor->tuning.new_name = bad;
        EXPECT_FALSE(make_enabled()) << bad;
    }
    editor->tuning.new_name = "z.cli";
    EXPECT_TRUE(make_enabled());
    // The name is still good, so the edit alone turns the button off. Putting the saved text back
    // allows the next `make`.
    editor->tuning.script.text += "Pitch.GoalHeight 40\n";
    EXPECT_FALSE(make_enabled());
    editor->tuning.script.text = editor->tuning.script.saved;

    // An existing script opens as it is.
    zvk_testing::write_file(pack, "tuning/old.cli", "Lights.Enable 1\n");
    make("old.cli");
    EXPECT_EQ(text_of(pack / "tuning" / "old.cli"), "Lights.Enable 1\n");
    EXPECT_EQ(editor->tuning.script.text, "Lights.Enable 1\n");
}

TEST_F(TuningTab, TheCheckRunsTheTextThroughAFreshConsole) {
    open();
    make("match.cli");
    editor->tuning.script.text = "";
    harness->frame();
    ASSERT_TRUE(item("Every line reads."));
    EXPECT_EQ(item("Every line reads.")->text_colour, (gui::Rgba{134, 201, 127, 255}));

    // Both lines are wrong and both must be reported, so the check can't stop at the first.
    editor->tuning.script.text = "Lights.Enable maybe\nNo.Such.Entry 3\n";
    harness->frame();
    const std::string bad = R"(Lights.Enable: "maybe" is not a Bool)";
    ASSERT_TRUE(item(bad));
    EXPECT_EQ(item(bad)->text_colour, (gui::Rgba{227, 108, 92, 255}));
    EXPECT_TRUE(item("unknown console entry No.Such.Entry"));
    EXPECT_FALSE(item("Every line reads."));
}

TEST_F(TuningTab, TheRegistryOffersEveryEntryButIgnoredOnesAndAClickAddsItsLine) {
    const auto table = zvk_sim::console::table();
    const auto offered = std::count_if(table.begin(), table.end(), [](const Def& d) { return d.scope != Scope::Ignored; });
    // Makes sure the table has ignored entries; without one, the next check would pass even if
    // nothing were left out.
    ASSERT_LT(offered, static_cast<std::ptrdiff_t>(table.size()));
    EXPECT_EQ(registry_entries("").size(), static_cast<std::size_t>(offered));

    // Picked so that its row shows both the team note and a default, and a default other than 0.
    const Def& variable = first_table_entry([](const Def& d) {
        return !d.types.empty() && !d.logged && d.scope == Scope::Team && d.defaults[0] != 0;
    });
    const Def& command = first_table_entry([](const Def& d) { return d.types.empty() && d.logged && d.scope != Scope::Ignored; });
    const std::string value = zvk_core::display(variable.defaults[0]);
    EXPECT_NE(entry_text(variable).find(fmt::format(", a team's = {})", value)), std::string::npos) << entry_text(variable);
    EXPECT_EQ(entry_text(command), fmt::format("{} (command)", command.name));
    EXPECT_EQ(entry_text(first_table_entry([](const Def& d) { return d.name == "Lights.Enable"; })),
              "Lights.Enable (bool)");

    open();
    EXPECT_TRUE(item(fmt::format("{} entries; click one to add its line", offered)));
    make("match.cli");
    // Has no line break at its end, so the first click must add one before its line. The second
    // finds the text already ending in one and adds just the line.
    editor->tuning.script.text = "# mine";
    editor->tuning.filter = std::string(variable.name);
    harness->frame();
    ASSERT_TRUE(harness->click(entry_text(variable)));
    ASSERT_TRUE(harness->click(entry_text(variable)));
    const std::string line = fmt::format("{} {}\n", variable.name, value);
    EXPECT_EQ(editor->tuning.script.text, "# mine\n" + line + line);

    editor->tuning.filter = std::string(command.name);
    harness->frame();
    ASSERT_TRUE(harness->click(entry_text(command)));
    EXPECT_EQ(editor->tuning.script.text, "# mine\n" + line + line + std::string(command.name) + " \n");
}

TEST_F(TuningTab, TeamScriptsListLastAndUnsavedEditsHoldTheOpenScript) {
    pack = zvk_testing::write_pack(work / "p", {.id = "test.p", .kind = "Gameplay"});
    // Written out of order, with a capital extension and a text file among them, so that the
    // expected list proves the sorting, the team folders coming last and the filter.
    zvk_testing::write_file(pack, "tuning/teams/Carrow/aim.cli", "");
    zvk_testing::write_file(pack, "tuning/teams/Aber/a.cli", "");
    zvk_testing::write_file(pack, "tuning/zz.CLI", "");
    zvk_testing::write_file(pack, "tuning/b.cli", "Pitch.GoalHeight 40\n");
    zvk_testing::write_file(pack, "tuning/notes.txt", "");
    const std::vector<fs::path> expected{pack / "tuning/b.cli", pack / "tuning/zz.CLI",
                                         pack / "tuning/teams/Aber/a.cli", pack / "tuning/teams/Carrow/aim.cli"};
    EXPECT_EQ(scripts(pack), expected);
    open();

    ASSERT_TRUE(harness->click("tuning/b.cli"));
    harness->frame();
    EXPECT_EQ(editor->tuning.script.text, "Pitch.GoalHeight 40\n");
    EXPECT_FALSE(item("Save the script")->enabled);
    editor->tuning.script.text = "Pitch.GoalHeight 41\n";
    harness->frame();
    EXPECT_TRUE(editor->dirty());
    // The click lands on another script but is ignored, because the open one differs from its
    // saved text.
    ASSERT_TRUE(harness->click("tuning/zz.CLI"));
    EXPECT_EQ(editor->tuning.script.file, pack / "tuning/b.cli");

    ASSERT_TRUE(click_last("Revert"));
    EXPECT_EQ(editor->tuning.script.text, "Pitch.GoalHeight 40\n");
    editor->tuning.script.text = "Pitch.GoalHeight 42\n";
    harness->frame();
    ASSERT_TRUE(harness->click("Save the script"));
    EXPECT_EQ(editor->status, fmt::format("Saved {}.", (pack / "tuning/b.cli").string()));
    EXPECT_EQ(text_of(pack / "tuning/b.cli"), "Pitch.GoalHeight 42\n");
    EXPECT_FALSE(editor->dirty());

    // The folder gone under it: the save fails and the edits stay.
    ASSERT_TRUE(harness->click("tuning/teams/Carrow/aim.cli"));
    editor->tuning.script.text = "Pitch.GoalHeight 43\n";
    // The script is already open, so its text lives on in the editor while the save has no folder
    // to write into.
    fs::remove_all(pack / "tuning" / "teams" / "Carrow");
    harness->frame();
    ASSERT_TRUE(harness->click("Save the script"));
    const std::string path = (pack / "tuning/teams/Carrow/aim.cli").string();
    // Checks just the start, the path and a colon, as the rest is the error's own text. A failed
    // save leaves the saved copy as it was, so the editor stays dirty.
    EXPECT_EQ(editor->status.rfind(path + ": ", 0), 0u) << editor->status;
    EXPECT_EQ(editor->tuning.script.text, "Pitch.GoalHeight 43\n");
    EXPECT_TRUE(editor->dirty());
}

}  // namespace
}  // namespace zvk_studio::packs::tuning
