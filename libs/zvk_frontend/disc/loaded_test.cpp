/*
 * Tests how load sets and built screens decide which folders count as loaded, and what follows
 * from that: the stadium group, the hoop model, candidate choice and preloading. The Fixture
 * writes small banks with a replacement for each, and manager_holding makes screens that hold
 * chosen references. The tests capture stderr because a decoded replacement prints one line, which
 * makes decoding countable.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fsh_writer.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_frontend/disc/packages.hpp"

namespace zvk_frontend::disc {
namespace {

using zvk_formats::flow::LoadSet;

// One 8 by 8 picture; the later checks for OldSize{8, 8} rest on this size.
std::vector<std::uint8_t> bank() {
    std::vector<std::uint8_t> bgra(8 * 8 * 4, 90);
    return zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, 8, 8, {bgra})}}});
}

// Twice the bank's width and height, so a test can tell the replacement from the old picture by
// its size.
std::vector<std::uint8_t> png() {
    zvk_testing::PngPicture p;
    p.width = 16;
    p.height = 16;
    p.samples.assign(16 * 16 * 4, 255);
    return zvk_testing::write_png(p);
}

// Five banks in frontend/menu, one in frontend/other and one at the top,
// each with a replacement; candidates of one resource in two folders.
struct Fixture {
    // Both directories must be declared before vfs, whose initialiser open() writes into them.
    zvk_testing::TempDir data;
    zvk_testing::TempDir pack;
    zvk_assets::vfs::Vfs vfs = open();

    std::vector<std::string> menu_names() const {
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i) out.push_back("frontend/menu/m" + std::to_string(i) + ".fsh");
        return out;
    }

    zvk_assets::vfs::Vfs open() {
        std::string list;
        std::vector<std::string> names = menu_names();
        names.push_back("frontend/other/o.fsh");
        names.push_back("top.fsh");
        names.push_back("a/x.fsh");
        names.push_back("b/x.fsh");
        for (std::size_t i = 0; i < names.size(); ++i) {
            data.write(names[i], bank());
            const std::string file = "r" + std::to_string(i) + ".png";
            pack.write(file, png());
            // Gives lines such as "r0.png = frontend/menu/m0.fsh"; r5 is for frontend/other, r6
            // for top.fsh, r7 and r8 for the two x.fsh banks.
            list += file + " = " + names[i] + "\n";
        }
        pack.write("textures.txt", list);
        auto v = zvk_assets::vfs::Vfs::open(data.path());
        EXPECT_TRUE(v) << v.error().text();
        return std::move(*v);
    }

    Disc disc() {
        auto r = zvk_assets::remaster::Remastered::read(pack.path() / "textures.txt");
        EXPECT_TRUE(r) << r.error().text();
        zvk_assets::frontend::Resources res;
        res.choices[1] = {10};
        // The resource's own path is the one in folder b; the copy in a can be reached only
        // through the candidates.
        res.paths[10] = "b/x.fsh";
        res.candidates[10] = {{"b", "b/x.fsh"}, {"a", "a/x.fsh"}};
        return Disc::create(vfs, std::move(res), {}, std::move(*r), nullptr);
    }
};

// Puts an empty slot after each screen, so set_loaded has to skip slots that hold none.
zvk_vrell::screens::Manager manager_holding(std::vector<std::vector<std::uint32_t>> screens) {
    zvk_vrell::screens::Manager m;
    for (auto& refs : screens) {
        zvk_vrell::screens::Screen s;
        s.load_sets = std::move(refs);
        m.built.emplace_back(std::move(s));
        m.built.emplace_back(std::nullopt);
    }
    return m;
}

// Counts newlines, so a last line without one would not be counted.
std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(DiscPackages, FoldersSetsAndChunks) {
    EXPECT_EQ(package_folder("Stadium\\HoopNorm\\GFX"), "stadium/hoopnorm/gfx");
    // The last two fields are the slot and the hash. 7 is A's slot and B's hash, and 3 is B's slot
    // and C's hash, so a lookup that tried hashes first would give other answers.
    const std::vector<LoadSet> sets = {
        {"A", {}, 7, zvk_formats::flow::name_hash("A")},
        {"B", {}, 3, 7},
        {"C", {}, 9, 3},
    };
    EXPECT_EQ(load_set(sets, 7)->name, "A");  // its number before another's hash
    EXPECT_EQ(load_set(sets, 3)->name, "B");
    EXPECT_EQ(load_set(sets, zvk_formats::flow::name_hash("A"))->name, "A");
    EXPECT_EQ(load_set(sets, 100), nullptr);

    // ceil(5 / 4) is 2, so five names fill three chunks and the fourth thread is not needed.
    EXPECT_EQ(preload_chunks(5, 4), (std::vector<std::size_t>{2, 2, 1}));
    EXPECT_EQ(preload_chunks(5, 1), (std::vector<std::size_t>{5}));
    // The thread count is capped at the two names, so no chunk is empty.
    EXPECT_EQ(preload_chunks(2, 8), (std::vector<std::size_t>{1, 1}));
    EXPECT_EQ(preload_chunks(3, 0), (std::vector<std::size_t>{3}));
    EXPECT_TRUE(preload_chunks(0, 4).empty());
}

TEST(DiscPackages, WithoutLoadSetsEveryPackageIsLoaded) {
    Fixture fx;
    Disc d = fx.disc();
    testing::internal::CaptureStderr();
    // The screen holds references, but with no load sets there is nothing to resolve them against.
    d.set_loaded(manager_holding({{1, 2}}), {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(d.packages_known);
    EXPECT_TRUE(d.package_loaded("anything"));
    EXPECT_TRUE(d.stadium_loaded());
    EXPECT_EQ(d.stadium_group(), (std::vector<std::string>{"stadium/common/gfx", "stadium/hoopnorm/gfx",
                                                           "stadium/sum_fe/game", "stadium/sum_fe/gfx"}));
    EXPECT_EQ(d.hoop_model(), "stadium/hoopnorm/gfx/singlehoop.fpm");
    // The loaded set itself stays empty, so preload matches no folder even though package_loaded
    // answers true.
    EXPECT_TRUE(d.textures.empty()) << "nothing preloaded";
}

TEST(DiscPackages, LoadedScreensNameTheirFolders) {
    Fixture fx;
    Disc d = fx.disc();
    // Mixes case and slashes to check normalising. Package "x" is not "stadium", so its folder
    // enters loaded but not the stadium group.
    const std::vector<LoadSet> sets = {
        {"Stad", {{"stadium", "Stadium\\HoopWide\\GFX"}, {"Menu", "FrontEnd\\Other"}}, 5, 0},
        {"Hoops",
         {{"STADIUM", "stadium/hoopwide/gfx"}, {"stadium", "stadium/hoopnorm/gfx"}, {"x", "stadium/hoop"}},
         6,
         zvk_formats::flow::name_hash("Hoops")},
    };
    testing::internal::CaptureStderr();
    // The first screen refers by slot, the second by name hash; 999 matches no set and is ignored.
    d.set_loaded(manager_holding({{5}, {zvk_formats::flow::name_hash("Hoops"), 999}}), sets);
    EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), 1u) << "frontend/other's replacement";
    EXPECT_TRUE(d.packages_known);
    EXPECT_EQ(d.loaded, (std::set<std::string, std::less<>>{"frontend/other", "stadium/hoop", "stadium/hoopnorm/gfx",
                                                "stadium/hoopwide/gfx"}));
    // Both sets name hoopwide, yet it appears once, and the order is sorted rather than that of
    // the sets.
    EXPECT_EQ(d.stadium_group(), (std::vector<std::string>{"stadium/hoopnorm/gfx", "stadium/hoopwide/gfx"}));
    // "stadium/hoop" sorts first but does not end in "/gfx", so hoopnorm is chosen.
    EXPECT_EQ(d.hoop_model(), "stadium/hoopnorm/gfx/singlehoop.fpm");
    // The load sets are known and none of them names stadium/sum_fe/gfx.
    EXPECT_FALSE(d.stadium_loaded());
    EXPECT_TRUE(d.package_loaded("frontend/other"));
    // The same folder in its raw spelling is not found, because the query does not normalise.
    EXPECT_FALSE(d.package_loaded("FrontEnd\\Other"));
    EXPECT_TRUE(d.textures.contains("frontend/other/o.fsh"));

    // Only the wide hoop loaded; then no load set matches at all.
    d.set_loaded(manager_holding({{5}}), sets);
    EXPECT_EQ(d.hoop_model(), "stadium/hoopwide/gfx/singlehoop.fpm");
    // Load sets exist but none is referenced, so the answers are empty rather than the defaults.
    // Only hoop_model still falls back.
    d.set_loaded(manager_holding({{999}}), sets);
    EXPECT_TRUE(d.loaded.empty());
    EXPECT_TRUE(d.stadium_group().empty());
    EXPECT_FALSE(d.package_loaded("frontend/other"));
    EXPECT_EQ(d.hoop_model(), "stadium/hoopnorm/gfx/singlehoop.fpm");
}

TEST(DiscPackages, ReplacementsOfLoadedFoldersArePreloaded) {
    Fixture fx;
    Disc d = fx.disc();
    // Five names then split into chunks of 2, 2 and 1, so the decoding spans several workers.
    d.parallelism = 4;
    const std::vector<LoadSet> sets = {{"Menu", {{"Menu", "FrontEnd/Menu"}}, 1, 0}};
    testing::internal::CaptureStderr();
    d.set_loaded(manager_holding({{1}}), sets);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(printed), 5u) << printed;
    for (const std::string& name : fx.menu_names()) {
        ASSERT_TRUE(d.textures.contains(name)) << name;
        // Workers may print in any order, so each name is searched for instead of comparing the
        // whole text.
        EXPECT_NE(printed.find(name + ": remastered "), std::string::npos) << name;
    }
    EXPECT_EQ(d.textures.size(), 5u) << "no other folder, no name without a folder";

    // A later lookup decodes nothing, and the next frame starts no work.
    testing::internal::CaptureStderr();
    // The size returned is the old bank's 8 by 8, although the texture held is the 16 wide
    // replacement.
    EXPECT_EQ(d.texture_at("frontend/menu/m3.fsh"), (OldSize{8, 8}));
    // The five names are already in textures, so preload returns before it starts a thread.
    d.set_loaded(manager_holding({{1}}), sets);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(d.shown("frontend/menu/m3.fsh")->texture.width, 16u);

    // A name without a folder is decoded on its lookup.
    testing::internal::CaptureStderr();
    // preload passes over names without a slash, so this lookup is the first to decode it and
    // prints the one line.
    EXPECT_EQ(d.texture_at("top.fsh"), (OldSize{8, 8}));
    EXPECT_EQ(lines(testing::internal::GetCapturedStderr()), 1u);
}

TEST(DiscPackages, AToolsFoldersChooseCandidatesOnly) {
    Fixture fx;
    Disc d = fx.disc();
    testing::internal::CaptureStderr();
    const zvk_vrell::draw::TexRef x{1, 0x1234, 0};
    // No folder is loaded yet, and the copy in b is chosen.
    EXPECT_EQ(d.keyed_texture(x)->first, "b/x.fsh");
    d.set_loaded_folders({"a"});
    d.drop_texture("b/x.fsh");
    EXPECT_EQ(d.keyed_texture(x)->first, "a/x.fsh");
    (void)testing::internal::GetCapturedStderr();
    // set_loaded_folders does not touch packages_known, so b still counts as loaded although only
    // a was given.
    EXPECT_FALSE(d.packages_known);
    EXPECT_TRUE(d.package_loaded("b"));
    // Folder a does not start with "stadium/hoop", so the default model stays.
    EXPECT_EQ(d.hoop_model(), "stadium/hoopnorm/gfx/singlehoop.fpm");
}

}  // namespace
}  // namespace zvk_frontend::disc
