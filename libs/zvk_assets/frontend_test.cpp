/*
 * Tests how resolve turns a group name, a file name and a kind number into a path, and how
 * Resources answers lookups by id, script and column. The fixture tests write real files to a
 * temporary folder, open it as a Vfs and pass it on with a folder table and a file index. The
 * later tests need no files: table() builds a small Resources in memory, and each of them works on
 * a fresh one.
 */
#include "zvk_assets/frontend.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"

namespace {

using zvk_assets::frontend::Found;
using zvk_assets::frontend::Resources;
using zvk_assets::frontend::resolve;
using zvk_assets::vfs::Vfs;

// A data folder with fonts, a group's two texture folders, front-end
// folders and files that only the file index finds.
class FrontendResources : public ::testing::Test {
protected:
    // The files are written before the Vfs opens the folder, so no test depends on when it lists
    // them. Only their paths matter, hence one byte each.
    void SetUp() override {
        for (const char* p : {"frontend/Common/Fonts/Japanese/x.ffn", "frontend/Common/Fonts/Latin/x.ffn",
                              "Menus/A/logo.fsh", "Menus/B/logo.fsh", "Menus/B/only.fsh", "frontend/Menu/Main/title.fsh",
                              "frontend/menus/main/twice.fsh", "elsewhere/twice.fsh", "wipes/wipe.wpe",
                              "Models/player.fas", "Models/player.fpm", "Models/ball.fas"})
            dir.write(p, std::string_view("x"));
        // A failed ASSERT here keeps the test body from running, so the bodies may dereference fs
        // without a check.
        auto opened = Vfs::open(dir.path());
        ASSERT_TRUE(opened) << opened.error().text();
        fs.emplace(std::move(*opened));
        folders = {{"Menus", {"Menus/A", "Menus/B"}}, {"Models", {"Models"}}, {"Wipes", {"wipes"}}};
        // The paths for both, neither and lonely are not on disk, so a result for them can only
        // come from this index.
        by_file = {{"twice.fsh", {"frontend/menus/main/twice.fsh", "elsewhere/twice.fsh"}},
                   {"both.fsh", {"frontend/menus/main/both.fsh", "frontend/menu/mainly/both.fsh"}},
                   {"neither.fsh", {"a/neither.fsh", "frontend/other/neither.fsh"}},
                   {"lonely.fsh", {"somewhere/else/lonely.fsh"}}};
    }

    Found find(std::string_view group, std::string_view file, std::uint32_t kind) {
        return resolve(*fs, folders, by_file, group, file, kind);
    }

    zvk_testing::TempDir dir;
    std::optional<Vfs> fs;
    zvk_assets::frontend::Folders folders;
    zvk_assets::frontend::FileIndex by_file;
};

// A family named in the group picks the folder, and a group that names none gets Latin, even
// Menus. KoreanFonts names a family without a folder here and gives no path: Latin does not
// replace a missing family.
TEST_F(FrontendResources, FontFamilyFromTheGroupName) {
    EXPECT_EQ(find("JapaneseFonts", "x", 1).path, "frontend/Common/Fonts/Japanese/x.ffn");
    for (const char* group : {"Fonts", "Asian_Fonts", "Menus"})
        EXPECT_EQ(find(group, "x", 1).path, "frontend/Common/Fonts/Latin/x.ffn") << group;
    EXPECT_EQ(find("KoreanFonts", "x", 1).path, std::nullopt);
}

TEST_F(FrontendResources, GroupFoldersGiveCandidates) {
    // Both folders hold logo.fsh. The path is the first in the folder table's order, and the
    // candidates keep both. A single hit, as for only.fsh below, leaves the candidates empty.
    const Found two = find("Menus", "logo", 0);
    EXPECT_EQ(two.path, "Menus/A/logo.fsh");
    EXPECT_EQ(two.candidates, (std::vector<zvk_assets::frontend::Candidate>{{"Menus/A", "Menus/A/logo.fsh"},
                                                                          {"Menus/B", "Menus/B/logo.fsh"}}));
    const Found one = find("Menus", "only", 0);
    EXPECT_EQ(one.path, "Menus/B/only.fsh");
    EXPECT_TRUE(one.candidates.empty());
    // Kinds: a model, a puppet's model and then animations, a plain file,
    // and kinds that are never searched.
    EXPECT_EQ(find("Models", "player", 4).path, "Models/player.fpm");
    // ball has only a .fas, so kind 4, which wants a .fpm, finds nothing, while kind 6 accepts the
    // .fas. player has both, and there kind 6 prefers the .fpm.
    EXPECT_EQ(find("Models", "ball", 4).path, std::nullopt);
    EXPECT_EQ(find("Models", "ball", 6).path, "Models/ball.fas");
    EXPECT_EQ(find("Models", "player", 6).path, "Models/player.fpm");
    EXPECT_EQ(find("Wipes", "wipe.wpe", 5).path, "wipes/wipe.wpe");
    for (std::uint32_t kind : {2u, 3u, 7u}) EXPECT_EQ(find("Menus", "logo", kind), Found{}) << kind;
}

TEST_F(FrontendResources, FrontEndFoldersAndTheFileIndex) {
    EXPECT_EQ(find("FE_Menu_Main", "title", 0).path, "frontend/Menu/Main/title.fsh");
    EXPECT_EQ(find("FE_Menu_Main", "twice", 0).path, "frontend/menus/main/twice.fsh");
    EXPECT_EQ(find("fe_Menu_Main", "twice", 0).path, std::nullopt) << "the prefix is compared as it is";
    // With two index paths left after narrowing by the group's folder there is no basis to choose,
    // so the answer is none rather than the first.
    EXPECT_EQ(find("FE_Menu_Main", "both", 0).path, std::nullopt) << "two paths fit";
    EXPECT_EQ(find("FE_Menu_Main", "neither", 0).path, std::nullopt) << "no path fits";
    EXPECT_EQ(find("FE_Menu_Main", "lonely", 0).path, "somewhere/else/lonely.fsh");
    EXPECT_EQ(find("Menus", "TWICE", 0).path, std::nullopt) << "only an FE_ group narrows";
    EXPECT_EQ(find("Menus", "LONELY", 0).path, "somewhere/else/lonely.fsh");
    Resources r;
    r.folders = folders;
    r.by_file = by_file;
    EXPECT_EQ(r.texture(*fs, "Menus", "logo"), "Menus/A/logo.fsh");
    EXPECT_EQ(r.texture(*fs, "Menus", "missing"), std::nullopt);
}

// Script 1's resource 10 chooses between resources 20 (found by id and a
// name) and 30 (found in two folders) by its column.
Resources table() {
    Resources r;
    r.paths = {{20, "frontend/x/logo.fsh"}, {30, "A/pic.fsh"}, {40, "plain.fsh"}};
    // Id 10's own choices both lead to 40, unlike script 1's list of 20 and 30 below, so a result
    // shows which list was used. Id 50 leads to 60, which has no path.
    r.choices = {{10, {40, 40}}, {20, {20}}, {30, {30}}, {40, {40}}, {50, {60}}};
    r.candidates = {{30, {{"A", "A/pic.fsh"}, {"B", "B/pic.fsh"}}}};
    r.script_choices = {{{1, 10}, {20, 30}}};
    r.found = {{{1, 20}, Found{{}, "logo", std::nullopt}},
               {{1, 30}, Found{{{"A", "A/pic.fsh"}, {"B", "B/pic.fsh"}}, "", "A/pic.fsh"}}};
    return r;
}

TEST(Resources, PathsByIdAndColumn) {
    const Resources r = table();
    EXPECT_EQ(r.path(10, 1), "plain.fsh");
    EXPECT_EQ(r.path(10, 2), std::nullopt);
    EXPECT_EQ(r.path(99, 0), std::nullopt);
    EXPECT_EQ(r.path(50, 0), std::nullopt) << "an entry without a path";
    const auto accept_b = [](std::string_view f) { return f == "B"; };
    EXPECT_EQ(r.path_in(30, 0, accept_b), "B/pic.fsh");
    EXPECT_EQ(r.path_in(30, 0, [](std::string_view) { return false; }), "A/pic.fsh");
    // The column still has to exist: id 30 has one choice, so column 1 gives none even though
    // folder B would be accepted.
    EXPECT_EQ(r.path_in(30, 1, accept_b), std::nullopt);

    EXPECT_EQ(r.path_of(1, 10, 0), "frontend/x/logo.fsh");
    EXPECT_EQ(r.path_of(1, 10, 1), "A/pic.fsh");
    EXPECT_EQ(r.path_in_script(1, 10, 1, accept_b), "B/pic.fsh");
    EXPECT_EQ(r.path_of(1, 10, 2), std::nullopt) << "beyond the script's list, with no fall-back";
    EXPECT_EQ(r.path_of(2, 10, 1), "plain.fsh") << "another script falls back to the id's own choices";
}

TEST(Resources, FoundByNameAcceptsTheNameAndAnExtension) {
    // The file name must equal the wanted one up to its first dot, in any case: Logo.x.y passes
    // for logo, while logos.fsh and log.fsh do not.
    for (const auto& [file, accepted] : std::vector<std::pair<std::string, bool>>{
             {"logo.fsh", true}, {"LOGO", true}, {"Logo.x.y", true}, {"logos.fsh", false}, {"log.fsh", false}}) {
        Resources r = table();
        r.paths[20] = "frontend/x/" + file;
        EXPECT_EQ(r.path_of(1, 10, 0).has_value(), accepted) << file;
    }
    Resources none = table();
    none.paths.erase(20);
    EXPECT_EQ(none.path_of(1, 10, 0), std::nullopt);
}

TEST(Resources, RefreshChoicesStoresValidAnswers) {
    Resources r = table();
    // Resource 20 of script 1 has two alternatives, indices 0 and 1. The chooser is asked with
    // script 3 and key 7, not with 1 and 20.
    r.alternatives = {{{1, 20},
                       {3, 7, {Found{{}, "", "first.fsh"}, Found{{{"B", "B/second.fsh"}}, "", "second.fsh"}}}}};
    const Resources copy = r;  // shares the chosen map
    std::optional<std::size_t> answer = 2;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
    const auto chooser = [&](std::uint32_t script, std::uint32_t key) {
        asked.emplace_back(script, key);
        return answer;
    };
    EXPECT_FALSE(r.refresh_choices(chooser)) << "the number of alternatives is no alternative";
    EXPECT_TRUE(r.chosen->empty());
    EXPECT_EQ(asked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 7}}));
    answer = std::nullopt;
    EXPECT_FALSE(r.refresh_choices(chooser));
    EXPECT_EQ(r.path_of(1, 10, 0), "frontend/x/logo.fsh") << "no choice made: the Found by name";

    answer = 1;
    EXPECT_TRUE(r.refresh_choices(chooser));
    EXPECT_FALSE(r.refresh_choices(chooser)) << "the same answer changes nothing";
    // The copy was made before any answer was stored, so it can see this one only through the
    // shared map.
    EXPECT_EQ(copy.path_of(1, 10, 0), "second.fsh");
    EXPECT_EQ(copy.path_in_script(1, 10, 0, [](std::string_view f) { return f == "B"; }), "B/second.fsh");
    // Index 0 is a real answer and must replace the stored 1, not pass for no choice.
    answer = 0;
    EXPECT_TRUE(r.refresh_choices(chooser));
    EXPECT_EQ(r.path_of(1, 10, 0), "first.fsh");
}

}  // namespace
