// Run from a folder that holds the stand-in "zvk-game", as the studio sits
// beside the game.
#include "zvk_studio/packs/build_and_play.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "testing/pack_writer.hpp"
#include "testing/studio_packs.hpp"
#include "zvk_packs/profile.hpp"

namespace zvk_studio::packs {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Gives each test a library of its own and points the started program's records and TMPDIR into
// the same temporary tree. A test can then see what was started, with which arguments, and what
// installing left behind.
struct Playing : ::testing::Test {
    // Must stay first: the three paths below are built from it during initialisation.
    zvk_testing::PackLibrary library;
    fs::path work = library.temp.path() / "work";
    fs::path records = library.temp.path() / "records";
    fs::path tmp = library.temp.path() / "tmp";

    void SetUp() override {
        (void)zvk_testing::studio_game_data();  // its folder is not the install's to leave behind
        // Both folders must exist up front, because the helpers below iterate over them and
        // directory_iterator throws on a missing one.
        fs::create_directories(records);
        fs::create_directories(tmp);
        library.env.set("ZVK_STUB_RECORDS", records.string());
        library.env.set("TMPDIR", tmp.string());
    }

    // Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function that
    // returns void.
    PackEditor open(const fs::path& folder) {
        PackEditor editor = PackEditor::create(zvk_testing::studio_game_data(), folder);
        EXPECT_TRUE(editor.pack) << editor.status;
        return editor;
    }

    std::vector<zvk_packs::Entry> profile_packs() {
        auto profile = zvk_packs::Profile::read(library.library() / "profile.ron");
        EXPECT_TRUE(profile) << profile.error().text();
        // A profile that can't be read has already failed the test; the empty list lets the
        // caller's comparison go on without touching a missing value.
        return profile ? profile->packs : std::vector<zvk_packs::Entry>{};
    }

    // The game's record once it wrote it, then its end: its process must
    // be reaped, not left defunct.
    nlohmann::json game_record() {
        // One deadline covers both waits. If the record takes 50 seconds to appear, 10 are left
        // for the process to end.
        const auto deadline = Clock::now() + std::chrono::minutes(1);
        while (Clock::now() < deadline) {
            for (const auto& entry : fs::directory_iterator(records)) {
                if (entry.path().extension() != ".json") continue;
                std::ifstream in(entry.path());
                // Exceptions are turned off, so a file caught half written gives a discarded value
                // and is tried again on the next round.
                auto record = nlohmann::json::parse(in, nullptr, false);
                if (record.is_discarded()) continue;
                // A process that has ended keeps its /proc entry until its parent waits for it, so
                // the entry's disappearance shows that it was reaped and not merely finished.
                const fs::path proc = fmt::format("/proc/{}", record["pid"].get<long>());
                while (fs::exists(proc) && Clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                EXPECT_FALSE(fs::exists(proc)) << "the game was never reaped";
                return record;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the game never started";
        return {};
    }

    std::vector<fs::path> left_in_tmp() {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(tmp)) out.push_back(entry.path());
        return out;
    }
};

TEST_F(Playing, InstallTurnsOnAndStartsTheGame) {
    PackEditor editor = open(zvk_testing::write_pack(work / "good", {.id = "test.good"}));
    EXPECT_FALSE(editor.installed());
    // One call covers installing, turning the pack on and starting the game; the status, the
    // profile and the record below check one step each.
    install_and_play(editor);
    EXPECT_EQ(editor.status,
              fmt::format("Installed in {} and on; the game is starting.", (library.packs() / "test.good").string()));
    EXPECT_EQ(profile_packs(), (std::vector<zvk_packs::Entry>{{"test.good", true}}));
    const auto record = game_record();
    EXPECT_EQ(record["args"], nlohmann::json::array({"frontend", "boot"}));
    // The game is started in the caller's working folder, with no change of directory.
    EXPECT_EQ(record["cwd"], fs::current_path().string());
    EXPECT_EQ(left_in_tmp(), std::vector<fs::path>{});
}

TEST_F(Playing, PlantedTemporaryNameIsNotFollowed) {
    const fs::path theirs = library.temp.path() / "theirs";
    fs::create_directories(theirs);
    // A link to another folder already stands at a name made from this process's id. Installing
    // must neither write through it nor remove it, so the folder behind it stays empty and the
    // link is all that is left in tmp.
    const fs::path planted = tmp / fmt::format("zvk-studio-{}", ::getpid());
    fs::create_directory_symlink(theirs, planted);
    PackEditor editor = open(zvk_testing::write_pack(work / "good", {.id = "test.good"}));
    install_and_play(editor);
    EXPECT_TRUE(fs::is_directory(library.packs() / "test.good")) << editor.status;
    EXPECT_TRUE(fs::is_empty(theirs));
    EXPECT_EQ(left_in_tmp(), std::vector<fs::path>{planted});
    // The record itself is not needed; the call waits until the game has started and been reaped
    // before the fixture removes the folders.
    game_record();
}

TEST_F(Playing, UnwritableProfileInstallsButNeitherTurnsOnNorPlays) {
    // A folder where the profile's temporary file would go.
    zvk_testing::write_file(library.library() / "profile.ron.part", "in the way");
    PackEditor editor = open(zvk_testing::write_pack(work / "good", {.id = "test.good"}));
    install_and_play(editor);
    // Installing comes before turning on, so the pack is in place although the later step fails.
    EXPECT_TRUE(fs::is_regular_file(library.packs() / "test.good" / "pack.ron"));
    EXPECT_FALSE(fs::exists(library.library() / "profile.ron"));
    EXPECT_NE(editor.status.find("profile.ron"), std::string::npos) << editor.status;
    // No record means no game: it is not started when the pack could not be turned on.
    EXPECT_TRUE(fs::is_empty(records));
    EXPECT_EQ(left_in_tmp(), std::vector<fs::path>{});
}

TEST_F(Playing, PackInTheLibraryIsTurnedOnNotReplaced) {
    // Written straight into the library, so the folder under edit is the installed one and there
    // is nothing to copy.
    const fs::path folder = zvk_testing::write_pack(library.packs() / "test.lib", {.id = "test.lib"});
    // Two dot files serve as markers: if the folder were built afresh and swapped in, they could
    // be lost or changed.
    zvk_testing::write_file(folder, ".notes", "kept byte for byte\n");
    zvk_testing::write_file(folder, ".git/HEAD", "ref: refs/heads/main\n");
    PackEditor editor = open(folder);
    ASSERT_TRUE(editor.installed());
    install_and_play(editor);
    EXPECT_EQ(editor.status, "The game is starting.");
    EXPECT_EQ(zvk_testing::text_of(folder / ".notes"), "kept byte for byte\n");
    EXPECT_EQ(zvk_testing::text_of(folder / ".git/HEAD"), "ref: refs/heads/main\n");
    EXPECT_EQ(profile_packs(), (std::vector<zvk_packs::Entry>{{"test.lib", true}}));
    // Waits for the first game to end before the second call starts another.
    const auto record = game_record();
    EXPECT_EQ(record["args"], nlohmann::json::array({"frontend", "boot"}));

    turn_on_and_play(editor);
    EXPECT_EQ(editor.status, "The game is starting.");
}

TEST_F(Playing, OpensWithTheDesktopsProgramAndReapsIt) {
    // PATH is replaced as a whole, so xdg-open can only be found in this folder and not on the
    // desktop running the test.
    library.env.set("PATH", ZVK_STANDINS);
    open_with_system(work);
    const auto record = game_record();
    EXPECT_EQ(record["name"], "xdg-open");
    EXPECT_EQ(record["args"], nlohmann::json::array({work.string()}));

    // The folder does not exist, so no program can be found; the call must still return normally.
    library.env.set("PATH", (library.temp.path() / "nothing here").string());
    open_with_system(work);  // not reported
}

}  // namespace
}  // namespace zvk_studio::packs
