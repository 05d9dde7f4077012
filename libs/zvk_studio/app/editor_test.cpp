// The HUD document: where scenes open from, what Save writes and refuses,
// undo's limits and the NaN-aware comparisons.

#include "zvk_studio/app/editor.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/pack_writer.hpp"
#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_hud/built_in.hpp"
#include "zvk_studio/app/same.hpp"

namespace zvk_studio::app {
namespace {

namespace fs = std::filesystem;
using zvk_hud::Element;
using zvk_hud::Scene;
using zvk_testing::text_of;

// Runs the HUD document without a window: a test makes an editor, changes its public fields as the
// panels would, calls a command, then checks the status line, the files on disk and the undo and
// redo lists. Nothing is drawn, so `commit` is handed an `Activity` in place of a GUI context. The
// fixture points the environment and the data folder into a temporary folder before an editor is
// made, because both decide where a scene opens from. Messages are compared word for word, so a
// changed wording in the editor fails here.
constexpr const char* no_pack = "no pack: turn one on, or make one, in the Packs mode";

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order; sorting lets a test compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

class HudDocument : public ::testing::Test {
protected:
    // The environment comes first: without a profile, and with a library folder that is never
    // made, the packs of whoever runs the tests cannot supply a scene in place of the stock one.
    void SetUp() override {
        env.set("ZVK_PROFILE", std::nullopt);
        env.set("ZVK_LIBRARY", (tmp.path() / "no-library").string());
        fs::create_directories(tmp.path() / "data");
        vfs.emplace(std::move(*zvk_assets::vfs::Vfs::open(tmp.path() / "data")));
    }

    // The default name has a stock scene behind it. A test that needs an empty document passes a
    // name without one, such as "empty", and then starts from `Scene{}`.
    Editor make(std::optional<fs::path> dir, std::string name = "match") {
        return Editor::create(*vfs, std::move(dir), std::move(name), {}, {}, Mode::Hud);
    }

    zvk_testing::TempDir tmp;
    zvk_testing::ScopedEnv env;
    // Editors keep a pointer to this. They are locals of the test bodies, so they are gone before
    // the fixture's members are destroyed.
    std::optional<zvk_assets::vfs::Vfs> vfs;
};

TEST_F(HudDocument, OpensFromTheFolderElseTheStockSceneElseANewOne) {
    Editor stock = make(std::nullopt);
    EXPECT_EQ(stock.status, fmt::format("Opened the stock match (Save writes it to {})", no_pack));
    EXPECT_TRUE(stock.scene == *Scene::from_ron(*zvk_hud::built_in("match")));
    EXPECT_FALSE(stock.dirty());
    EXPECT_EQ(stock.mode, Mode::Hud);
    EXPECT_EQ(stock.screen, (std::array<std::uint32_t, 2>{1920, 1080}));

    // A folder without the file falls through to the stock scene.
    const fs::path dir = tmp.path() / "scenes";
    // The folder does not exist yet; only the write further down creates it. The status names it
    // all the same, since it is where Save would write.
    Editor fallen = make(dir, "challenge");
    EXPECT_EQ(fallen.status, fmt::format("Opened the stock challenge (Save writes it to {})", dir.string()));

    Editor fresh = make(dir, "nowhere");
    EXPECT_EQ(fresh.status, fmt::format("New scene (Save writes it to {})", dir.string()));
    EXPECT_TRUE(fresh.scene == Scene{});
    EXPECT_EQ(fresh.scene.design, (zvk_hud::Vec2{640, 480}));
    EXPECT_EQ(fresh.name, "nowhere");

    // The same name as the stock scene, with another design size, so the check below can tell that
    // the folder's file won.
    const fs::path mine = tmp.write("scenes/match.ron", "(design: (800.0, 600.0))");
    Editor own = make(dir);
    EXPECT_EQ(own.status, fmt::format("Opened {} (Save writes it to {})", mine.string(), dir.string()));
    EXPECT_EQ(own.scene.design, (zvk_hud::Vec2{800, 600}));
}

TEST_F(HudDocument, AFolderLackingTheFileFallsThroughToTheTopPack) {
    // The "threadsafe" style starts the test program anew and runs this test from its beginning in
    // the child. A plain fork would inherit a pack stack that an earlier test had already built in
    // this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path packs = tmp.path() / "packs";
    zvk_testing::write_pack(packs / "top", {.id = "test.top"});
    const fs::path in_pack = zvk_testing::write_file(packs / "top", "hud/match.ron", "(design: (320.0, 200.0))");
    const fs::path profile = zvk_testing::write_file(
        tmp.path(), "profile.ron", zvk_testing::profile_ron({.packs_dir = packs.string(), .packs = {{"test.top", true}}}));
    // Has to be set before the child makes its editor, for that is when the profile is read into
    // the pack stack. `SetUp` has cleared the variable in the child too.
    env.set("ZVK_PROFILE", profile.string());
    // The pack stack is built once per process: this runs in a child of its own.
    const auto check = [&] {
        Editor e = make(tmp.path() / "scenes");
        const bool ok = e.scene.design == zvk_hud::Vec2{320, 200} &&
                        e.status == fmt::format("Opened {} (Save writes it to {})", in_pack.string(),
                                                (tmp.path() / "scenes").string());
        if (!ok)
            std::fprintf(stderr, "%s\n", e.status.c_str());
        // `std::_Exit` runs no destructors or exit handlers and need not flush streams, so the
        // status printed above is pushed out by hand first.
        std::fflush(nullptr);
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
}

TEST_F(HudDocument, SaveWritesTheSceneTextThroughARename) {
    const fs::path dir = tmp.path() / "new" / "scenes";
    // Neither "new" nor "new/scenes" exists, so this save also has to create the whole chain of
    // folders.
    Editor e = make(dir);
    e.scene.elements.push_back(Element{});
    ASSERT_TRUE(e.dirty());
    e.save();
    const fs::path path = dir / "match.ron";
    EXPECT_EQ(e.status, fmt::format("Saved {}", path.string()));
    EXPECT_EQ(text_of(path), *e.scene.to_ron());
    EXPECT_FALSE(e.dirty());

    // The old file's inode keeps the old bytes: the new text came by rename.
    const std::string old_text = text_of(path);
    fs::create_hard_link(path, tmp.path() / "link.ron");
    e.scene.elements.push_back(Element{});
    e.save();
    EXPECT_EQ(e.status, fmt::format("Saved {}", path.string()));
    EXPECT_EQ(text_of(tmp.path() / "link.ron"), old_text);
    EXPECT_EQ(text_of(path), *e.scene.to_ron());
    // Exactly one name also shows that the file written before the rename is not left behind.
    EXPECT_EQ(files_in(dir), std::vector<std::string>{"match.ron"});
}

TEST_F(HudDocument, SavesThatCannotWriteSayWhyAndKeepTheSavedCopy) {
    // No folder at all.
    Editor none = make(std::nullopt);
    none.scene.elements.push_back(Element{});
    none.save();
    EXPECT_EQ(none.status, fmt::format("Not saved: {}", no_pack));
    EXPECT_TRUE(none.dirty());

    // A folder path through a regular file.
    tmp.write("plain", "x");
    // "plain" is a file, so no folder can be made or opened beneath it, and the system's ENOTDIR
    // text must reach the status line.
    const fs::path dir = tmp.path() / "plain" / "scenes";
    Editor blocked = make(dir);
    blocked.scene.elements.push_back(Element{});
    blocked.save();
    EXPECT_EQ(blocked.status, fmt::format("{}: {}", (dir / "match.ron").string(), std::strerror(ENOTDIR)));
    EXPECT_TRUE(blocked.dirty());

    // A name that leads out of the folder.
    const fs::path scenes = tmp.path() / "scenes";
    // The editor accepts the name when it is made; the refusal comes at the save. Joined to the
    // folder, "../x" would land in the parent as x.ron, which is what the existence check looks
    // for.
    Editor escape = make(scenes, "../x");
    escape.save();
    EXPECT_EQ(escape.status, "Not saved: ../x is not a scene name (no / or \\)");
    EXPECT_FALSE(fs::exists(tmp.path() / "x.ron"));
    Editor back = make(scenes, "..\\x");
    back.save();
    EXPECT_EQ(back.status, "Not saved: ..\\x is not a scene name (no / or \\)");

    // A tree deeper than the text form's limit is refused before writing.
    Editor deep = make(scenes, "deep");
    Element chain;
    // Builds from the inside out: each round wraps the chain in a new parent. One element and 140
    // wraps make 141 nested elements, past the limit of 128.
    for (int i = 0; i < 140; ++i) {
        Element outer;
        outer.children.push_back(std::move(chain));
        chain = std::move(outer);
    }
    deep.scene.elements.push_back(std::move(chain));
    deep.save();
    EXPECT_NE(deep.status.find("nesting deeper than 128 levels"), std::string::npos) << deep.status;
    // `rfind` with position 0 can match only at the start, so this is a prefix test: the message
    // opens with the path of the file.
    EXPECT_EQ(deep.status.rfind((scenes / "deep.ron").string() + ": ", 0), 0u) << deep.status;
    // The folder itself is absent, so the refusal comes before any folder is made, for this save
    // and for the two with bad names above.
    EXPECT_FALSE(fs::exists(scenes));
    EXPECT_TRUE(deep.dirty());
}

TEST_F(HudDocument, ASceneThatDidNotOpenIsNotOverwritten) {
    const fs::path dir = tmp.path() / "scenes";
    const std::string broken = "(design: (640.0, oops";
    const fs::path path = tmp.write("scenes/match.ron", broken);
    Editor e = make(dir);
    EXPECT_EQ(e.status.rfind(path.string() + ": ", 0), 0u) << e.status;
    // Two characters are the ": " after the path; anything longer means that a reason follows it.
    EXPECT_GT(e.status.size(), path.string().size() + 2);
    EXPECT_EQ(e.name, "match");

    e.scene.elements.push_back(Element{});
    e.save();
    EXPECT_EQ(e.status, fmt::format("Not saved: {} did not open; mend it, or use Save as", path.string()));
    // The refused save leaves the document dirty, so the window must not close over the unsaved
    // element.
    EXPECT_FALSE(e.save_for_close());
    EXPECT_EQ(text_of(path), broken);
    EXPECT_EQ(e.dirty_documents(), std::vector<std::string>{"match.ron"});

    // Save as under the same name asks before it replaces the file.
    e.naming_new = false;
    // Usually the document's own name needs no second OK. Here the file on disk holds text the
    // editor never read, so replacing it has to be confirmed.
    EXPECT_FALSE(e.name_ok("match"));
    EXPECT_EQ(text_of(path), broken);

    // Save as goes ahead, and so does any save after it.
    e.save_as("mended");
    EXPECT_EQ(e.status, fmt::format("Saved {}", (dir / "mended.ron").string()));
    EXPECT_EQ(text_of(path), broken);
}

TEST_F(HudDocument, UndoKeepsTheNewest500Checkpoints) {
    Editor e = make(std::nullopt, "empty");
    // A checkpoint stores the state before the edit, so the 600 commits push 640 (the default
    // width), then 1 to 599. The newest 500 of these are 100 to 599, which is why undoing
    // everything ends at 100 and one redo gives 101.
    for (int i = 1; i <= 600; ++i) {
        e.scene.design[0] = static_cast<float>(i);
        e.commit({});
    }
    EXPECT_EQ(e.undo_list.size(), 500u);
    int undone = 0;
    while (!e.undo_list.empty()) {
        e.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 500);
    EXPECT_EQ(e.scene.design[0], 100.0f);
    e.redo();
    EXPECT_EQ(e.scene.design[0], 101.0f);
    EXPECT_TRUE(same(e.committed, e.scene));
}

TEST_F(HudDocument, UndoOfAnUncheckpointedEditPutsItOnTheRedoList) {
    Editor e = make(std::nullopt, "empty");
    e.scene.elements.push_back(Element{});
    e.selection = zvk_hud::Path{0};
    // No `commit` ran, so the new element is in `scene` alone. Undo must go back to the committed
    // copy and keep the edit for redo, instead of losing it.
    e.undo();
    EXPECT_TRUE(e.scene.elements.empty());
    // Path {0} named the element that undo took away; a selection must not outlive its element.
    EXPECT_FALSE(e.selection);
    ASSERT_EQ(e.redo_list.size(), 1u);
    EXPECT_EQ(e.redo_list.back().elements.size(), 1u);
    EXPECT_TRUE(e.undo_list.empty());
    e.redo();
    EXPECT_EQ(e.scene.elements.size(), 1u);
    EXPECT_TRUE(same(e.committed, e.scene));
    // With nothing left to redo a stale selection still goes.
    e.selection = zvk_hud::Path{0, 3};
    e.redo();
    EXPECT_FALSE(e.selection);
}

TEST_F(HudDocument, NoCheckpointWhileAButtonIsHeldOrAWidgetTypes) {
    Editor e = make(std::nullopt, "empty");
    e.scene.design[0] = 1;
    e.commit({.pointer_held = true});
    e.scene.design[0] = 2;
    e.commit({.typing = true});
    EXPECT_TRUE(e.undo_list.empty());
    e.commit({});
    ASSERT_EQ(e.undo_list.size(), 1u);
    // Both held edits fold into one step: the snapshot is the width before either of them, 640,
    // and the value 1 in between is never kept.
    EXPECT_EQ(e.undo_list[0].design[0], 640.0f);
    EXPECT_EQ(e.committed.design[0], 2.0f);
}

TEST_F(HudDocument, ASceneHoldingNaNIsNeitherDirtyNorCheckpointed) {
    const fs::path dir = tmp.path() / "scenes";
    // NaN is unequal to itself, so plain equality would call this scene changed in every frame and
    // add an undo snapshot each time.
    tmp.write("scenes/match.ron", "(elements: [(opacity: NaN)])");
    Editor e = make(dir);
    ASSERT_EQ(e.scene.elements.size(), 1u) << e.status;
    ASSERT_TRUE(std::isnan(e.scene.elements[0].opacity));
    EXPECT_FALSE(e.dirty());
    // A marker: it must still be there after ten commits, which shows that no commit took the NaN
    // for a new edit.
    e.redo_list.push_back(Scene{});
    for (int frame = 0; frame < 10; ++frame)
        e.commit({});
    EXPECT_TRUE(e.undo_list.empty());
    EXPECT_EQ(e.redo_list.size(), 1u);
    EXPECT_TRUE(e.dirty_documents().empty());
    // A real change next to the NaN still counts.
    e.scene.elements[0].layer = 3;
    EXPECT_TRUE(e.dirty());
}

TEST(SameScene, AgreesWithEqualityButForNaN) {
    Scene a = *Scene::from_ron(*zvk_hud::built_in("match"));
    Scene b = a;
    EXPECT_TRUE(same(a, b));
    // The changes below sit at different depths (a child, a driver, one number of a parameter's
    // range), so a comparison that skips a nested list or array is caught. `b` is reset from `a`
    // between them.
    b.elements[0].children.push_back(Element{});
    EXPECT_FALSE(same(a, b));
    b = a;
    b.elements.back().drivers.push_back({});
    EXPECT_FALSE(same(a, b));
    b = a;
    b.params[0].range[1] = 7;
    EXPECT_FALSE(same(a, b));
    b = a;
    // Negative and positive zero have different bits but compare equal, so `same` cannot be a
    // comparison of bytes.
    b.elements[0].position[0] = -0.0f;
    a.elements[0].position[0] = 0.0f;
    EXPECT_TRUE(same(a, b));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    a.elements[0].scale[1] = nan;
    // NaN on one side only is a difference; once both sides hold it they count as the same. The
    // last line shows that this is where `same` and `==` part.
    EXPECT_FALSE(same(a, b));
    b.elements[0].scale[1] = nan;
    EXPECT_TRUE(same(a, b));
    EXPECT_FALSE(a == b);
}

TEST_F(HudDocument, SceneListHoldsTheFolderAndTheBuiltInsOnce) {
    EXPECT_EQ(make(std::nullopt).scenes(), (std::vector<std::string>{"challenge", "match"}));
    tmp.write("scenes/match.ron", "()");
    tmp.write("scenes/b.ron", "()");
    // Only the suffix is removed, so a file named just ".ron" is listed under the empty name.
    tmp.write("scenes/.ron", "()");
    // The suffix is matched by case, and it must end the file name: "c.RON" and "d.ron.part" are
    // both left out.
    tmp.write("scenes/c.RON", "()");
    tmp.write("scenes/d.ron.part", "()");
    // The byte 0xff never occurs in UTF-8, so this name is not valid text and is missing from the
    // list.
    tmp.write(std::string("scenes/\xff.ron"), "()");
    EXPECT_EQ(make(tmp.path() / "scenes").scenes(), (std::vector<std::string>{"", "b", "challenge", "match"}));
}

TEST_F(HudDocument, CloseDialogListsDirtyDocumentsInItsOrder) {
    Editor e = make(tmp.path() / "scenes");
    EXPECT_TRUE(e.dirty_documents().empty());
    // The pack is made dirty before the scene but listed after it: the order is the dialog's own,
    // not that of the edits.
    e.packs.tuning.script = {"/nonexistent/zvk-tuning.txt", "edited", ""};  // a save that cannot be written
    e.scene.elements.push_back(Element{});
    EXPECT_EQ(e.dirty_documents(), (std::vector<std::string>{"match.ron", "the pack's manifest"}));
    e.looks.stadium = "dome";
    e.looks.settings.sun = 2;
    // Unsaved layouts of a run that failed to restart: no session to save them with.
    e.screens.carried.emplace().current[1].objects.push_back({.id = 7, .hidden = true});
    EXPECT_EQ(e.dirty_documents(), (std::vector<std::string>{"match.ron", "the screens' layouts", "dome's look",
                                                               "the pack's manifest"}));
    // Without a session nor the look editor's save, they stay dirty and the window open.
    EXPECT_FALSE(e.save_for_close());
    EXPECT_EQ(e.dirty_documents(), (std::vector<std::string>{"the screens' layouts", "dome's look",
                                                               "the pack's manifest"}));
    // The leftovers are made clean by hand, the last two by setting the saved copy equal to the
    // current one. With nothing dirty, closing is allowed.
    e.screens.carried.reset();
    e.looks.saved = e.looks.settings;
    e.packs.tuning.script.saved = e.packs.tuning.script.text;
    EXPECT_TRUE(e.save_for_close());
}

TEST_F(HudDocument, NameDialogRuleAndReplacingASavedScene) {
    // Outer spaces are accepted because `name_ok` trims them; a name of nothing but white space is
    // refused.
    for (const char* good : {"hud two", "  padded  ", "x"})
        EXPECT_TRUE(Editor::valid_name(good)) << good;
    for (const char* bad : {"hud.two", "a/b", "a\\b", "", "   ", "\t"})
        EXPECT_FALSE(Editor::valid_name(bad)) << bad;

    const fs::path dir = tmp.path() / "scenes";
    const fs::path theirs = tmp.write("scenes/challenge.ron", "(design: (1.0, 2.0))");
    const std::string before = text_of(theirs);
    Editor e = make(dir);
    e.scene.elements.push_back(Element{});

    // Save as over another saved scene asks once.
    e.naming_new = false;
    // The first OK only warns: neither the file nor the document's name may change yet.
    EXPECT_FALSE(e.name_ok("challenge"));
    EXPECT_EQ(e.naming_note, "challenge.ron is there already: OK again replaces it");
    EXPECT_EQ(text_of(theirs), before);
    EXPECT_EQ(e.name, "match");
    // Matches the warned name only after trimming, so it counts as the second OK.
    EXPECT_TRUE(e.name_ok(" challenge "));
    EXPECT_EQ(e.status, fmt::format("Saved {}", theirs.string()));
    EXPECT_EQ(text_of(theirs), *e.scene.to_ron());
    EXPECT_TRUE(e.naming_note.empty());

    // Save as under the document's own name does not ask.
    EXPECT_TRUE(e.name_ok("challenge"));

    // A new scene over a saved one asks too, then makes it.
    e.naming_new = true;
    EXPECT_FALSE(e.name_ok("challenge"));
    EXPECT_FALSE(e.scene.elements.empty());
    EXPECT_TRUE(e.name_ok("challenge"));
    EXPECT_TRUE(e.scene == Scene{});
    // The new scene exists in memory only; its file is replaced by a later Save, as the status
    // says.
    EXPECT_EQ(e.status, "New scene challenge: Save writes it");

    // A new name goes ahead at once, trimmed.
    EXPECT_TRUE(e.name_ok("  hud two "));
    EXPECT_EQ(e.name, "hud two");
}

}  // namespace
}  // namespace zvk_studio::app
