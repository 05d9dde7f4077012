/*
 * These tests run the build, install and play work on real pack folders written to a temporary
 * library, without any GUI. The pure text helpers are checked from tables and single values. The
 * rest share the Building fixture, which supplies the library and opens an editor on a folder.
 * Builds go through start_build and then finish, which repeats poll until the worker's outcome has
 * landed in build_result and status. The install cases have no such wait: they check the editor,
 * the library and its profile as soon as the call returns.
 */
#include "zvk_studio/packs/build_and_play.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "testing/pack_writer.hpp"
#include "testing/studio_packs.hpp"
#include "zvk_packs/profile.hpp"

namespace zvk_studio::packs {
namespace {
namespace fs = std::filesystem;

TEST(PackBump, RaisesOnePartAndDropsThePreRelease) {
    struct Case {
        const char* version;
        unsigned part;
        const char* want;
    };
    // Parts above 2 count as major, so 7 gives 2.0.0 just as 2 does. The last row holds the
    // largest 64-bit number as its major part: one more would not fit, and the text is expected
    // back as it was.
    const Case cases[] = {
        {"1.2.3", 0, "1.2.4"},         {"1.2.3", 1, "1.3.0"},
        {"1.2.3", 2, "2.0.0"},         {"1.2.3", 7, "2.0.0"},
        {"1.2.3-beta.1", 0, "1.2.4"},  {"1.2.3+build.5", 1, "1.3.0+build.5"},
        {"banana", 0, "banana"},       {"18446744073709551615.0.0", 2, "18446744073709551615.0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(bump(c.version, c.part), c.want) << c.version << " " << c.part;
}

TEST(PackBuildLine, SizeInMegabytesWithOneDecimal) {
    // 1234567 / 1,000,000 is 1.234567, which one decimal shows as 1.2.
    EXPECT_EQ(archive_line("/out/a.zvkpack", 1234567), "/out/a.zvkpack (1.2 MB)");
    EXPECT_EQ(archive_line("b", 0), "b (0.0 MB)");
}

// Polls as the packs mode does, once a frame, until the worker is done.
void finish(PackEditor& editor) {
    // Two minutes bounds a hung worker. A failed ASSERT here leaves only this helper, so the
    // calling test goes on with its own checks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (poll(editor)) {
        // While poll answers true the slot has to stay in place, since it marks the build as
        // running.
        ASSERT_TRUE(editor.build_slot);
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the build never ended";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct Building : ::testing::Test {
    zvk_testing::PackLibrary library;
    // Declared after library because members are initialised in order and this path is taken from
    // library's folder.
    fs::path work = library.temp.path() / "work";

    PackEditor open(const fs::path& folder) {
        PackEditor editor = PackEditor::create(zvk_testing::studio_game_data(), folder);
        EXPECT_TRUE(editor.pack) << editor.status;
        return editor;
    }
};

TEST_F(Building, BuildsOnAWorkerAndTheNextPollShowsIt) {
    const fs::path folder = zvk_testing::write_pack(work / "good", {.id = "test.good", .version = "1.0.0"});
    // The extra folder gives a finding that is no error, so the build goes ahead and ends with a
    // warning.
    zvk_testing::write_file(folder, "notes/readme.txt", "a part the remaster does not read");
    PackEditor editor = open(folder);
    ASSERT_EQ(error_count(editor), 0u);
    ASSERT_FALSE(editor.findings.empty());
    // The build folder starts out as the pack folder's parent.
    EXPECT_EQ(editor.build_folder, work.string());

    start_build(editor);
    EXPECT_TRUE(editor.build_slot);
    finish(editor);
    EXPECT_FALSE(editor.build_slot);
    const fs::path archive = work / "test.good-1.0.0.zvkpack";
    EXPECT_EQ(editor.status, fmt::format("Built {}.", archive.string()));
    ASSERT_TRUE(editor.build_result);
    ASSERT_TRUE(*editor.build_result) << editor.build_result->error();
    EXPECT_EQ((*editor.build_result)->archive, archive);
    EXPECT_FALSE((*editor.build_result)->warnings.empty());  // the notes folder
    // unzip -t reads each entry and compares its checksum, so exit code 0 means the archive is
    // whole.
    EXPECT_EQ(std::system(fmt::format("unzip -tqq '{}'", archive.string()).c_str()), 0);

    // Opening another pack drops the shown result.
    editor.open(folder);
    EXPECT_FALSE(editor.build_result);
}

TEST_F(Building, EmptyIntoFieldAndErrorFindingsAreNotBuilt) {
    PackEditor editor = open(zvk_testing::write_pack(work / "good", {.id = "test.good"}));
    editor.build_folder = "  ";
    start_build(editor);
    finish(editor);
    ASSERT_TRUE(editor.build_result);
    ASSERT_FALSE(*editor.build_result);
    EXPECT_EQ(editor.status, fmt::format("Not built: {}", editor.build_result->error()));
    EXPECT_FALSE(editor.build_result->error().empty());

    editor.open(zvk_testing::write_untidy_pack(work / "untidy"));
    ASSERT_TRUE(editor.pack) << editor.status;
    EXPECT_GT(error_count(editor), 0u);
    start_build(editor);
    finish(editor);
    ASSERT_FALSE(*editor.build_result);
    EXPECT_EQ(editor.status.rfind("Not built: ", 0), 0u);
}

TEST_F(Building, WithoutTheGameTheStatusSaysSoAndThePackIsOnAllTheSame) {
    PackEditor editor = open(zvk_testing::write_pack(work / "good", {.id = "test.good"}));
    install_and_play(editor);
    std::error_code ec;
    // The game is expected beside the running executable, which on Linux is the target of the
    // /proc/self/exe link.
    const fs::path game = fs::read_symlink("/proc/self/exe", ec).parent_path() / "zvk-game";
    EXPECT_EQ(editor.status.rfind(game.string() + " is not built", 0), 0u) << editor.status;
    // The pack is installed and on even though starting the game failed.
    EXPECT_TRUE(fs::is_regular_file(library.packs() / "test.good" / "pack.ron"));
    auto profile = zvk_packs::Profile::read(library.library() / "profile.ron");
    ASSERT_TRUE(profile) << profile.error().text();
    EXPECT_EQ(profile->packs, (std::vector<zvk_packs::Entry>{{"test.good", true}}));
    ASSERT_EQ(editor.installed_packs.size(), 1u);
    EXPECT_EQ(editor.installed_packs[0].id, "test.good");
}

TEST_F(Building, NoLibraryEndsTheRoad) {
    PackEditor editor = open(zvk_testing::write_pack(work / "good", {.id = "test.good"}));
    library.env.set("ZVK_LIBRARY", std::nullopt);
    library.env.set("XDG_DATA_HOME", std::nullopt);
    library.env.set("HOME", std::nullopt);
    install_and_play(editor);
    EXPECT_EQ(editor.status, "no library");
    turn_on_and_play(editor);
    EXPECT_EQ(editor.status, "no library");
}

}  // namespace
}  // namespace zvk_studio::packs
