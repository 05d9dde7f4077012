/*
 * Drives the Stadiums and Movies tabs through a test workbench: it clicks buttons by their text,
 * answers the file pickers in advance, and checks both what was drawn and what lies in the pack
 * folder. Tests share a fixture that offers one stadium and one movie, except the one on climbing
 * names, which opens real game data to see what the editor takes from it. Extra frames after a
 * click matter, because the tabs act after drawing and show the outcome in a later frame.
 */
#include "zvk_studio/packs/movies.hpp"
#include "zvk_studio/packs/stadiums.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "testing/ccd_writer.hpp"
#include "testing/pack_writer.hpp"
#include "testing/studio_workbench.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_packs/stadium_config.hpp"
#include "zvk_studio/packs/slot_folder.hpp"

namespace zvk_studio::packs {
namespace {
namespace fs = std::filesystem;
using zvk_testing::text_of;

// Every file under `dir` but those below `skip` (its relative folders),
// with its bytes.
std::map<std::string, std::string> files_under(const fs::path& dir, const std::vector<std::string>& skip = {}) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(dir).generic_string();
        if (std::find(skip.begin(), skip.end(), relative) != skip.end()) {
            // Keeps the walk from going into a skipped folder; the folder itself is no regular
            // file and would not be listed anyway.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) out.emplace(relative, text_of(it->path()));
    }
    return out;
}

// A pack open on the Stadiums or Movies tab, the game offering one stadium
// and one movie.
struct PackTabs : zvk_testing::Workbench {
    fs::path pack;
    void open_on(Tab tab) {
        pack = zvk_testing::write_pack(work / "p", {.id = "test.p"});
        start(pack);
        // Set after start(), which gets no game data here, so the names do not depend on any
        // archive.
        editor->game_stadiums = {"england"};
        editor->game_movies = {"intro"};
        editor->tab = tab;
        settle();
    }
    // A grid's columns fit what they held the frame before: two frames for
    // a changed row to stand still.
    void settle() {
        harness->frame();
        harness->frame();
    }
};

TEST_F(PackTabs, StadiumSceneryIsListedInFolderOrderWithItsSettings) {
    // The upper-case ending and the text file beside it show that the match ignores case and
    // leaves out other files.
    const fs::path folder = zvk_testing::write_scenery(work / "p" / "stadiums" / "england", {"Stadium.GLB", "crowd.glb"});
    zvk_testing::write_file(folder, "notes.txt");
    open_on(Tab::Stadiums);
    // A directory's order is not specified, so the expected list comes from walking the same
    // folder rather than from fixed names.
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "notes.txt") listed.push_back(entry.path().filename().string());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(scenery_files(folder), listed);
    EXPECT_TRUE(item(fmt::format("{}, {}", listed[0], listed[1])));
    EXPECT_TRUE(item("Take them out"));
    ASSERT_TRUE(item("the game's hoops too"));
    EXPECT_EQ(item("the game's hoops too")->selected, false);
    EXPECT_EQ(item("the game's flags too")->selected, false);
    // No settings file exists yet, so these are the defaults, and drawing them must not create
    // one.
    EXPECT_EQ(item("##sky")->value, 6.0);
    EXPECT_EQ(item("##far")->value, 8000.0);
    EXPECT_FALSE(fs::exists(folder / "stadium.ron"));

    ASSERT_TRUE(harness->click("the game's hoops too"));
    settle();
    auto read = zvk_packs::StadiumConfig::read(folder);
    ASSERT_TRUE(read) << read.error().text();
    // One click writes the complete settings, with the untouched three at the values that were
    // shown.
    EXPECT_EQ(*read, (zvk_packs::StadiumConfig{.hoops = true, .flags = false, .sky_scale = 6.0f, .far = 8000.0f}));
    const std::string ron = text_of(folder / "stadium.ron");
    for (const char* field : {"hoops", "flags", "sky_scale", "far"})
        EXPECT_NE(ron.find(field), std::string::npos) << field;

    // A broken file shows the defaults; touching a setting writes over it.
    zvk_testing::write_file(folder, "stadium.ron", "Stadium(hoops: ");
    settle();
    EXPECT_EQ(item("the game's hoops too")->selected, false);
    ASSERT_TRUE(harness->click("the game's flags too"));
    // The earlier hoops = true is gone: the broken file could not be read, so the edit started
    // from the defaults.
    EXPECT_EQ(*zvk_packs::StadiumConfig::read(folder), (zvk_packs::StadiumConfig{.flags = true}));
    settle();

    // A link in the folder goes with it; what it points at stays.
    const fs::path outside = zvk_testing::write_file(work / "outside", "kept.txt", "kept");
    fs::create_directory_symlink(work / "outside", folder / "linked");
    ASSERT_TRUE(harness->click("Take them out"));
    // notes.txt and stadium.ron were in there too; taking the files out removes the folder with
    // everything in it.
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(text_of(outside), "kept");
    EXPECT_EQ(editor->status, "england: the game's again.");
    // The click's own frame drew the row before the folder was removed, so the buttons vanish a
    // frame later.
    harness->frame();
    EXPECT_FALSE(item("Take them out"));
    EXPECT_FALSE(item("the game's hoops too"));
}

TEST_F(PackTabs, OnlyFilesThatLoadAsSceneryAreAdded) {
    open_on(Tab::Stadiums);
    // With no files in the folder a stadium has just its add button, without settings.
    EXPECT_FALSE(item("Take them out"));
    EXPECT_FALSE(item("the game's hoops too"));
    const fs::path in = zvk_testing::write_scenery(work / "in", {"a.glb", "b.glb"});
    zvk_testing::write_file(in, "broken.glb", "not a glTF binary");

    // One answer per click: first a cancel, then three files with the broken one in the middle, to
    // show that a failure does not stop the file after it.
    harness->pickers.answers = {std::nullopt, std::vector<fs::path>{in / "a.glb", in / "broken.glb", in / "b.glb"}};
    ASSERT_TRUE(harness->click("Add GLB files..."));
    // Cancelling must not leave even an empty folder behind.
    EXPECT_FALSE(fs::exists(pack / "stadiums"));
    ASSERT_TRUE(harness->click("Add GLB files..."));
    ASSERT_EQ(harness->pickers.calls.size(), 2u);
    EXPECT_EQ(harness->pickers.calls[1].kind, gui::PickKind::Files);
    ASSERT_EQ(harness->pickers.calls[1].request.filters.size(), 1u);
    EXPECT_EQ(harness->pickers.calls[1].request.filters[0].name, "glTF binary");
    EXPECT_EQ(harness->pickers.calls[1].request.filters[0].extensions, std::vector<std::string>{"glb"});

    const std::string& status = editor->status;
    // Messages are joined by "; " in the order picked, so two separators cut the status into three
    // parts.
    const auto first = status.find("; "), second = status.find("; ", first + 2);
    ASSERT_NE(second, std::string::npos) << status;
    EXPECT_EQ(status.substr(0, first), "a.glb added");
    // "broken.glb: " is 12 characters long; the loader's own wording after it is left open.
    EXPECT_EQ(status.substr(first + 2, 12), "broken.glb: ");
    EXPECT_EQ(status.substr(second + 2), "b.glb added");
    // Comparing the whole tree also shows that broken.glb was not copied and that no settings file
    // appeared.
    EXPECT_EQ(files_under(pack / "stadiums"),
              (std::map<std::string, std::string>{{"england/a.glb", text_of(in / "a.glb")},
                                                  {"england/b.glb", text_of(in / "b.glb")}}));
    // The slot is there only if the editor scanned the pack again after the copy.
    EXPECT_NE(std::find(editor->slots.begin(), editor->slots.end(), "stadium/england"), editor->slots.end());
    harness->frame();
    settle();
    EXPECT_TRUE(item("Take them out"));
}

TEST_F(PackTabs, AMovieIsCopiedUnderTheGamesNameAndTakenOut) {
    open_on(Tab::Movies);
    ASSERT_TRUE(item("Add an MP4..."));
    EXPECT_FALSE(item("Take it out"));
    // The picked name is unlike the movie's, so finding intro.mp4 below shows that the copy takes
    // the game's name.
    const fs::path picked = zvk_testing::write_file(work / "in", "trailer_final.mp4", "movie bytes");
    harness->pickers.answers = {std::vector<fs::path>{picked}};
    ASSERT_TRUE(harness->click("Add an MP4..."));
    ASSERT_EQ(harness->pickers.calls.size(), 1u);
    EXPECT_EQ(harness->pickers.calls[0].kind, gui::PickKind::File);
    EXPECT_EQ(harness->pickers.calls[0].request.filters[0].name, "MP4");
    EXPECT_EQ(harness->pickers.calls[0].request.filters[0].extensions, std::vector<std::string>{"mp4"});
    const fs::path movie = pack / "movies" / "intro.mp4";
    EXPECT_EQ(text_of(movie), "movie bytes");
    EXPECT_EQ(editor->status, fmt::format("{} plays in place of intro.", movie.string()));
    EXPECT_EQ(files_under(pack / "movies"), (std::map<std::string, std::string>{{"intro.mp4", "movie bytes"}}));

    // Gives the file a large size without writing the bytes by hand. 52,400,000 bytes are 52.4
    // million, shown as 52; counted in units of 1,048,576 it would be about 50.
    fs::resize_file(movie, 52'400'000);
    settle();
    EXPECT_TRUE(item("intro.mp4 (52 MB)"));
    ASSERT_TRUE(harness->click("Take it out"));
    EXPECT_FALSE(fs::exists(movie));
    EXPECT_EQ(editor->status, "intro: the game's again.");
    harness->frame();
    EXPECT_TRUE(item("Add an MP4..."));
}

TEST(MovieLine, MegabytesWithoutDecimals) {
    EXPECT_EQ(movie_line("intro", 52'400'000), "intro.mp4 (52 MB)");
    EXPECT_EQ(movie_line("intro", 0), "intro.mp4 (0 MB)");
    // 1.6 becomes 2, so sizes are rounded to the nearest megabyte, not cut off.
    EXPECT_EQ(movie_line("cup", 1'600'000), "cup.mp4 (2 MB)");
}

// Game data whose stadium archive holds "../gfx/stadium.fpm": no stadium
// named "..", and nothing outside "stadiums" and "movies" is touched.
TEST_F(PackTabs, NamesThatClimbOutOfTheFolderAreNeverUsed) {
    zvk_testing::TempDir data;
    data.write("stadium.ccd", zvk_testing::write_ccd({{"../gfx/stadium.fpm", {1, 2, 3}}, {"real/gfx/stadium.fpm", {4}}}));
    data.write("movies/intro.tgq", "movie");
    auto vfs = zvk_assets::vfs::Vfs::open(data.path());
    ASSERT_TRUE(vfs) << vfs.error().text();
    const std::vector<std::string> paths = vfs->paths();
    // Makes sure the climbing name really gets through the archive and into the listed paths;
    // otherwise the checks below would pass without testing anything.
    ASSERT_NE(std::find(paths.begin(), paths.end(), "stadium/../gfx/stadium.fpm"), paths.end());

    pack = zvk_testing::write_pack(work / "p", {.id = "test.p"});
    // Two files outside the folders the tabs may write to, one in the pack and one beside it,
    // stand witness for the comparison at the end.
    zvk_testing::write_file(pack, "hud/match.ron", "kept");
    zvk_testing::write_file(work, "beside.txt", "kept");
    start(pack, &*vfs);
    EXPECT_EQ(editor->game_stadiums, std::vector<std::string>{"real"});
    EXPECT_EQ(editor->game_movies, std::vector<std::string>{"intro"});
    // Taken before any click. The two writable folders are left out because their contents are
    // meant to change.
    const auto before = files_under(work, {"p/stadiums", "p/movies"});

    // Even a ".." that reached the lists is no row and no target.
    editor->game_stadiums = {"..", "real"};
    editor->game_movies = {"..", "intro"};
    const fs::path in = zvk_testing::write_scenery(work / "in", {"stadium.glb"});
    const fs::path mp4 = zvk_testing::write_file(work / "in", "x.mp4", "movie");
    editor->tab = Tab::Stadiums;
    harness->frame();
    EXPECT_FALSE(item(".."));
    // With ".." skipped, the row left to click is that of "real", which the status confirms after
    // the removal.
    harness->pickers.answers = {std::vector<fs::path>{in / "stadium.glb"}};
    ASSERT_TRUE(harness->click("Add GLB files..."));
    settle();
    ASSERT_TRUE(harness->click("Take them out"));
    EXPECT_EQ(editor->status, "real: the game's again.");
    editor->tab = Tab::Movies;
    settle();
    EXPECT_FALSE(item(".."));
    harness->pickers.answers = {std::vector<fs::path>{mp4}};
    ASSERT_TRUE(harness->click("Add an MP4..."));
    settle();
    ASSERT_TRUE(harness->click("Take it out"));
    EXPECT_EQ(editor->status, "intro: the game's again.");

    // Had ".." been joined on, the removal would have taken the pack folder itself. Just the
    // entries inside go, and both parent folders stay.
    EXPECT_TRUE(fs::is_directory(pack / "stadiums"));
    EXPECT_TRUE(fs::is_directory(pack / "movies"));
    std::map<std::string, std::string> after = files_under(work, {"p/stadiums", "p/movies"});
    // The test wrote its own input files after the first listing, so they are dropped before
    // comparing.
    after.erase("in/stadium.glb");
    after.erase("in/x.mp4");
    EXPECT_EQ(after, before);
}

// "/abs" is among the bad names because joining an absolute path drops the folder. The backslash
// is refused even where the system treats it as an ordinary character.
TEST(ChildOf, OnlyOnePlainPart) {
    EXPECT_EQ(child_of("/p/stadiums", "england"), std::optional<fs::path>("/p/stadiums/england"));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../x", "/abs"}) EXPECT_FALSE(child_of("/p/stadiums", bad)) << bad;
}

}  // namespace
}  // namespace zvk_studio::packs
