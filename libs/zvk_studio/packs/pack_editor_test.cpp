/*
 * Checks the pack editor's document from the outside: its text fields and manifest, dirty(),
 * save(), open(), the status line and the files on disk. Tests on the Edited fixture start from a
 * pack that was just written and opened, change fields in memory, save or reopen, then compare the
 * status and the bytes written. An edit counts as saved only once its file is written, so the
 * failure tests look for a document that stays dirty. The last test goes on to the library, where
 * a pack is recognised as installed and turned on in the profile.
 */
#include "zvk_studio/packs/pack_editor.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "testing/pack_writer.hpp"
#include "testing/studio_packs.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_packs/pack.hpp"
#include "zvk_packs/profile.hpp"

namespace zvk_studio::packs {
namespace {
namespace fs = std::filesystem;

const zvk_assets::vfs::Vfs& game_data() { return zvk_testing::studio_game_data(); }

// A pack "test.edit" in a library of its own, opened in a fresh editor.
struct Edited : ::testing::Test {
    // Declared first because temp refers into it and members are initialised in the order they
    // stand in.
    zvk_testing::PackLibrary library;
    const zvk_testing::TempDir& temp = library.temp;
    fs::path folder;
    // Optional because the folder to open exists only after SetUp has written it.
    std::optional<PackEditor> editor;

    void SetUp() override {
        folder = zvk_testing::write_pack(temp.path() / "work" / "edit", {.id = "test.edit"});
        editor.emplace(PackEditor::create(game_data(), folder));
        // A fatal failure here keeps the test body from running, so the tests can use editor->pack
        // without checking it again.
        ASSERT_TRUE(editor->pack) << editor->status;
    }
};

TEST(PackList, SplitsAtCommasAndDropsBlankPieces) {
    // The first case splits into " a ", " ", "b" and an empty piece; trimming leaves "a" and "b",
    // and the blank ones go. Repeats are kept, and so are spaces inside a piece, as in "one two".
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {" a , ,b,", {"a", "b"}},
        {"   ", {}},
        {"", {}},
        {"a,,a", {"a", "a"}},
        {"\tone two ,three", {"one two", "three"}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(list(text), want) << text;
}

TEST(PackEditorFresh, HasThePlaceholderAndNothingToSave) {
    zvk_testing::PackLibrary library;
    PackEditor editor = PackEditor::create(game_data());
    EXPECT_FALSE(editor.pack);
    EXPECT_EQ(editor.manifest, zvk_packs::Manifest::make("you.pack", "A pack"));
    EXPECT_FALSE(editor.dirty());
    EXPECT_FALSE(editor.game_textures.empty());
    EXPECT_FALSE(editor.game_models.empty());
    // With no pack open there is no folder to write to, so saving does nothing and leaves no
    // message.
    editor.save();
    EXPECT_EQ(editor.status, "");
}

TEST_F(Edited, AuthorsTextThatParsesAlikeIsNotAnEdit) {
    editor->authors = "a, b";
    editor->save();
    // The rest of the test compares against this saved state, so it must stop if the save failed.
    ASSERT_EQ(editor->status, fmt::format("Saved {}.", (folder / "pack.ron").string()));
    // The text differs from "a, b" but parses to the same two names, and dirty() goes by the
    // parsed list.
    editor->authors = " a , ,b,";
    EXPECT_EQ(editor->edited().authors, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(editor->dirty());
}

TEST_F(Edited, GoodSaveIsCleanAndReadsBackEqual) {
    editor->manifest.name = "Renamed";
    editor->requires_ = "base.pack";
    ASSERT_TRUE(editor->dirty());
    editor->save();
    EXPECT_EQ(editor->status, fmt::format("Saved {}.", (folder / "pack.ron").string()));
    EXPECT_FALSE(editor->dirty());
    // Taken before reopening: edited() is the manifest with the text fields parsed into it, which
    // the manifest read from disk must equal.
    const zvk_packs::Manifest saved = editor->edited();
    editor->open(folder);
    EXPECT_EQ(editor->manifest, saved);
    EXPECT_EQ(editor->requires_, "base.pack");
}

TEST_F(Edited, RefusedIdWritesNothing) {
    const std::string before = zvk_testing::text_of(folder / "pack.ron");
    editor->manifest.id = "You.Pack";
    editor->save();
    EXPECT_EQ(editor->status,
              "Not saved: id \"You.Pack\" is not author.name (a-z, 0-9, - and _, parts joined by dots)");
    EXPECT_EQ(zvk_testing::text_of(folder / "pack.ron"), before);
    EXPECT_TRUE(editor->dirty());
    EXPECT_EQ(editor->manifest.id, "You.Pack");
}

TEST_F(Edited, FailedWriteKeepsTheDocumentDirty) {
    // A plain file takes the folder's name, so pack.ron has no folder to be written in and the
    // write fails whatever the user's permissions are.
    fs::remove_all(folder);
    zvk_testing::write_file(folder.parent_path(), folder.filename().string(), "not a folder");
    editor->manifest.name = "Renamed";
    editor->save();
    EXPECT_TRUE(editor->dirty());
    EXPECT_NE(editor->status.find("pack.ron"), std::string::npos) << editor->status;
    // rfind with position 0 matches only at the start, so npos means the status does not begin
    // with "Saved".
    EXPECT_EQ(editor->status.rfind("Saved", 0), std::string::npos) << editor->status;
    // The pack's own manifest is the last one saved. It must keep the old name, or the edit would
    // look saved.
    EXPECT_EQ(editor->pack->manifest.name, "Test pack");
}

TEST_F(Edited, EarlierFailedWriteStaysInTheStatus) {
    // Text that differs from saved makes the script a pending write, and its missing parent folder
    // makes that write fail while the manifest's succeeds.
    editor->tuning.script = {.file = temp.path() / "no such folder" / "ball.cli", .text = "edited", .saved = ""};
    editor->manifest.name = "Renamed";
    editor->save();
    EXPECT_EQ(editor->pack->manifest.name, "Renamed");  // the manifest was written
    EXPECT_EQ(editor->status.rfind((temp.path() / "no such folder" / "ball.cli").string() + ": ", 0), 0u)
        << editor->status;
    EXPECT_TRUE(editor->dirty());

    // Once the script writes, the save reports the script's own success.
    fs::create_directories(temp.path() / "no such folder");
    // The manifest went out in the first save, so only the script is still pending and the status
    // names it alone.
    editor->save();
    EXPECT_EQ(editor->status, fmt::format("Saved {}.", (temp.path() / "no such folder" / "ball.cli").string()));
    EXPECT_EQ(zvk_testing::text_of(temp.path() / "no such folder" / "ball.cli"), "edited");
    EXPECT_FALSE(editor->dirty());
}

TEST_F(Edited, FolderWithoutManifestKeepsThePackUnderEdit) {
    editor->authors = "someone";
    editor->manifest.description = "typed";
    fs::create_directories(temp.path() / "empty");
    // The open fails for want of a pack.ron; the current pack and the typed, unsaved text must
    // both survive it.
    editor->open(temp.path() / "empty");
    EXPECT_EQ(editor->status.rfind((temp.path() / "empty" / "pack.ron").string() + ": ", 0), 0u) << editor->status;
    EXPECT_EQ(editor->pack->dir, folder);
    EXPECT_EQ(editor->authors, "someone");
    EXPECT_EQ(editor->manifest.description, "typed");
}

TEST_F(Edited, InstalledAndTurnedOnInTheLibrary) {
    EXPECT_FALSE(editor->installed());
    const fs::path packs = temp.path() / "library" / "packs";
    const fs::path in_library = zvk_testing::write_pack(packs / "edit", {.id = "test.edit"});
    // Three spellings of one folder: plain, with a "." part, and with doubled and trailing
    // slashes. Comparing the paths as written would miss the last two.
    for (const fs::path& spelling : {in_library, fs::path(packs.string() + "/./edit"), fs::path(packs.string() + "//edit/")}) {
        editor->open(spelling);
        ASSERT_TRUE(editor->pack) << editor->status;
        EXPECT_TRUE(editor->installed()) << spelling;
    }
    // Opening a pack does not fill the list of installed packs; read_installed() does.
    EXPECT_EQ(editor->installed_packs.size(), 0u);
    editor->read_installed();
    ASSERT_EQ(editor->installed_packs.size(), 1u);
    EXPECT_EQ(editor->installed_packs[0].id, "test.edit");

    ASSERT_TRUE(editor->turn_on());
    auto profile = zvk_packs::Profile::read(temp.path() / "library" / "profile.ron");
    ASSERT_TRUE(profile) << profile.error().text();
    EXPECT_EQ(profile->packs, (std::vector<zvk_packs::Entry>{{"test.edit", true}}));
}

}  // namespace
}  // namespace zvk_studio::packs
