/*
 * Checks the layout store against real files in a temporary folder: which folder is the save
 * target, how the layouts and crops of several packs merge, when files are read again and what a
 * save writes. Stacks and layouts are built by small helpers, and the fixture clears
 * ZVK_SCREEN_PACK first, as it would override the stacks. Some tests open a second store on the
 * same folder, which shows what reached the disk rather than what the first store holds in memory.
 * Several compare the messages on stderr, so their wording is tested too.
 */
#include "zvk_frontend/layouts/store.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fmt/format.h>

#include "testing/scoped_env.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_packs/stack.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zvk_frontend::layouts;
using zvk_formats::flow::name_hash;
using zvk_testing::TempDir;
using zvk_testing::text_of;

// The hash comes from the name, so two calls with one name stand for the same layer in different
// folders. It is taken before the name is moved away.
LayerLayout layer(std::string name) {
    LayerLayout l;
    l.hash = name_hash(name);
    l.layer = std::move(name);
    return l;
}

ObjectLayout moved(std::uint32_t id, float x) {
    ObjectLayout o;
    o.id = id;
    o.offset = {x, 0};
    return o;
}

ObjectLayout scaled(std::uint32_t id, float s) {
    ObjectLayout o;
    o.id = id;
    o.scale = s;
    return o;
}

zvk_packs::Stack stack_of(std::initializer_list<fs::path> top_first) {
    zvk_packs::Stack s;
    for (const fs::path& dir : top_first) {
        zvk_packs::Pack p;
        p.dir = dir;
        s.packs.push_back(std::move(p));
    }
    return s;
}

// Moves a file's modification time on, as a later edit would.
void touch(const fs::path& path) {
    // Counts from the file's own time, not from the clock, so the new time differs from the one
    // the store noted even right after a write.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(2));
}

const LayerLayout* find_layer(const Layouts& store, std::uint32_t key) {
    for (const LayerLayout& l : store.layers)
        if (l.hash == key) return &l;
    return nullptr;
}

class LayoutStore : public ::testing::Test {
protected:
    void SetUp() override { env.set(ZVK_SCREEN_PACK, std::nullopt); }
    zvk_testing::ScopedEnv env;
    TempDir dir;
};

TEST_F(LayoutStore, WithoutPacksThereIsNoSaveTarget) {
    const auto none = stack_of({});
    EXPECT_EQ(default_pack(none), std::nullopt);
    EXPECT_TRUE(lower_packs(none, std::nullopt).empty());
    Layouts store = Layouts::create(std::nullopt);
    EXPECT_TRUE(store.layers.empty());
    EXPECT_EQ(store.images_dir(), fs::path());
    auto saved = store.save(layer("menu"));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "no pack is on to save into: turn one on, or make one, in the Packs mode");
}

TEST_F(LayoutStore, PacksWithoutScreensSaveIntoTheTopPack) {
    fs::create_directories(dir.path() / "top");
    fs::create_directories(dir.path() / "bottom");
    const auto stack = stack_of({dir.path() / "top", dir.path() / "bottom"});
    const auto target = default_pack(stack);
    // Neither pack has a `screens` folder, so the choice falls through to the front pack. The
    // folder doesn't exist yet.
    ASSERT_EQ(target, dir.path() / "top" / "screens");
    EXPECT_TRUE(lower_packs(stack, target).empty());
    ::testing::internal::CaptureStderr();
    Layouts store = Layouts::create(target);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(store.layers.empty());
    LayerLayout l = layer("menu");
    l.objects.push_back(scaled(3, 2));
    auto saved = store.save(l);
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(*saved, *target / "menu.ron");
    EXPECT_TRUE(fs::is_regular_file(*target / "menu.ron"));
    EXPECT_EQ(store.images_dir(), *target / "images");
}

TEST_F(LayoutStore, ScreenPackVariableNamesTheOnlyFolder) {
    dir.write("top/screens/a.ron", layer("a").to_ron());
    const auto stack = stack_of({dir.path() / "top"});
    EXPECT_EQ(default_pack(stack), dir.path() / "top" / "screens");
    env.set(ZVK_SCREEN_PACK, (dir.path() / "mine").string());
    EXPECT_EQ(default_pack(stack), dir.path() / "mine");
    EXPECT_TRUE(lower_packs(stack, default_pack(stack)).empty());
}

TEST_F(LayoutStore, LowerFoldersLeaveOutTheSaveTarget) {
    for (const char* p : {"top/screens", "mid/screens", "bottom/screens"}) fs::create_directories(dir.path() / p);
    // A pack without `screens` takes no part in the lower folders, which is why `plain` is missing
    // from the expected list.
    fs::create_directories(dir.path() / "plain");
    const auto stack = stack_of({dir.path() / "top", dir.path() / "plain", dir.path() / "mid", dir.path() / "bottom"});
    EXPECT_EQ(default_pack(stack), dir.path() / "top" / "screens");
    // same_dir has to see through the final slash, or `top/screens` would be listed as its own
    // lower pack.
    const fs::path trailing = (dir.path() / "top" / "screens").string() + "/";
    EXPECT_EQ(lower_packs(stack, trailing),
              (std::vector<fs::path>{dir.path() / "bottom" / "screens", dir.path() / "mid" / "screens"}));
}

TEST_F(LayoutStore, UpperPacksWinWholeAndLowerPicturesStayInTheirPack) {
    const std::uint32_t key = name_hash("menu");
    LayerLayout bottom = layer("menu");
    bottom.objects.push_back(moved(1, 5));
    ObjectLayout logo = moved(2, 1);
    logo.image = "logo.png";
    bottom.objects.push_back(logo);
    bottom.adds.push_back({"Badge", "badge.png", {1, 1}, {}, 0, 0, 0});
    bottom.adds.push_back({"Star", "res:Star", {}, {}, 0, 0, 0});
    LayerLayout upper = layer("menu");
    // Object 1 has offset 5 below and scale 2 here; only the scale may come out, as the upper
    // object wins whole.
    upper.objects.push_back(scaled(1, 2));
    upper.adds.push_back({"Badge", "crop:badge", {}, {}, 0, 0, 0});
    upper.adds.push_back({"Flag", "flag.png", {}, {}, 0, 0, 0});
    dir.write("bottom/screens/menu.ron", bottom.to_ron());
    // Another file name and an upper-case extension: the two files belong together by the layer
    // hash they hold.
    dir.write("upper/screens/Menu.RON", upper.to_ron());
    // Were this parsed it would print an error, and the capture below expects none; the name is
    // compared in lower case.
    dir.write("upper/screens/crops.RON", "not a layout");
    dir.write("upper/screens/sub/other.ron", layer("other").to_ron());
    ::testing::internal::CaptureStderr();
    Layouts store = Layouts::create(dir.path() / "own");
    store.with_lower({dir.path() / "bottom" / "screens", dir.path() / "upper" / "screens"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(store.layers.size(), 1u);
    const LayerLayout& merged = store.layers[0];
    EXPECT_EQ(merged.hash, key);
    ASSERT_EQ(merged.objects.size(), 2u);
    EXPECT_EQ(merged.objects[0], scaled(1, 2));  // the lower offset is not kept
    EXPECT_EQ(merged.objects[1].image, (dir.path() / "bottom/screens/images/logo.png").string());
    // `Badge` is replaced in its place, `Star` comes from below and `Flag` is appended.
    // `crop:badge` is no pack picture and stays as written, while `flag.png` gets the path of the
    // upper pack's images.
    ASSERT_EQ(merged.adds.size(), 3u);
    EXPECT_EQ(merged.adds[0].image, "crop:badge");
    EXPECT_EQ(merged.adds[1].name, "Star");
    EXPECT_EQ(merged.adds[2].image, (dir.path() / "upper/screens/images/flag.png").string());
}

TEST_F(LayoutStore, ReadingNoticesChangesByTheirTimes) {
    const fs::path file = dir.write("own/menu.ron", layer("menu").to_ron());
    Layouts store = Layouts::create(dir.path() / "own");
    ASSERT_EQ(store.layers.size(), 1u);
    EXPECT_FALSE(store.read());

    touch(file);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(store.read());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "screens: read " + file.string() + " again\n");

    // A broken edit keeps what was read and is tried again at every read.
    dir.write("own/menu.ron", "(layer: ");
    touch(file);
    // Twice, because a failed parse doesn't store the new time; a store that did would be silent
    // the second time.
    for (int i = 0; i < 2; ++i) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(store.read());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(file.string() + ": 1:", 0), 0u) << err;
    }
    ASSERT_EQ(store.layers.size(), 1u);

    fs::remove(file);
    EXPECT_TRUE(store.read());
    EXPECT_TRUE(store.layers.empty());
}

TEST_F(LayoutStore, RefreshLooksAtTheDiskTwiceASecondAtMost) {
    fs::create_directories(dir.path() / "own");
    Layouts store = Layouts::create(dir.path() / "own");
    // `create` has just read, so without this reset the refresh would be refused; now it reads,
    // and returns false only because the folder is empty.
    store.last_read.reset();
    EXPECT_FALSE(store.refresh());
    dir.write("own/menu.ron", layer("menu").to_ron());
    EXPECT_FALSE(store.refresh());
    EXPECT_TRUE(store.layers.empty());
    // Sets the last read 600 ms back instead of sleeping, past the limit of 500.
    store.last_read = std::chrono::steady_clock::now() - std::chrono::milliseconds(600);
    EXPECT_TRUE(store.refresh());
    EXPECT_EQ(store.layers.size(), 1u);
}

TEST_F(LayoutStore, SavingWritesOnlyWhatDiffersFromTheLowerPacks) {
    LayerLayout lower = layer("menu");
    lower.objects.push_back(moved(1, 5));
    lower.adds.push_back({"Badge", "badge.png", {}, {}, 0, 0, 0});
    dir.write("low/menu.ron", lower.to_ron());
    Layouts store = Layouts::create(dir.path() / "own");
    store.with_lower({dir.path() / "low"});
    ASSERT_EQ(store.layers.size(), 1u);

    // The working copy as the editor holds it: the lower pack's layout with
    // its resolved picture, one change, and the lower pack's picture hidden.
    LayerLayout work = store.layers[0];
    work.objects.push_back(scaled(2, 3));
    ObjectLayout hide;
    hide.id = name_hash("Badge");
    hide.hidden = true;
    work.objects.push_back(hide);
    ::testing::internal::CaptureStderr();
    auto saved = store.save(work);
    ASSERT_TRUE(saved) << saved.error().text();
    const fs::path file = dir.path() / "own" / "menu.ron";
    EXPECT_EQ(*saved, file);
    auto written = LayerLayout::from_ron(text_of(file));
    ASSERT_TRUE(written);
    written->tidy();
    LayerLayout want = layer("menu");
    // Object 1 and the addition match the lower pack and are left out. `hide` stays although it
    // refers to `Badge`: that addition was dropped as unchanged before foreign ones were looked
    // for.
    want.objects = {scaled(2, 3), hide};
    want.tidy();
    EXPECT_EQ(written->objects, want.objects);
    EXPECT_TRUE(written->adds.empty());
    // The save noted the time of the file it wrote, so this read doesn't take it for a change from
    // outside.
    EXPECT_FALSE(store.read());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(store.layers[0].objects.size(), 3u);

    // The lower pack's picture moved: that addition is another pack's, so
    // neither it nor what refers to it is written.
    work.adds[0].pos = {7, 7};
    // Together with `hide` this is the second object layout with that id; both must go with the
    // foreign addition, and only object 2 is left.
    work.objects.push_back(moved(name_hash("Badge"), 4));
    saved = store.save(work);
    ASSERT_TRUE(saved) << saved.error().text();
    written = LayerLayout::from_ron(text_of(file));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->objects, std::vector<ObjectLayout>{scaled(2, 3)});
    EXPECT_TRUE(written->adds.empty());

    // Every change taken back: the file goes, and then there is none to remove.
    auto removed = store.save(layer("menu"));
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, file);
    EXPECT_FALSE(fs::exists(file));
    auto again = store.save(layer("menu"));
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, std::nullopt);
    // With no own file for it the layer is what the lower folder gives, so saving an empty layout
    // resets it rather than emptying it.
    EXPECT_EQ(store.layers[0], store.lower_layer(name_hash("menu")));
}

TEST_F(LayoutStore, AFailedSaveLeavesThePreviousFileWhole) {
    Layouts store = Layouts::create(dir.path() / "own");
    LayerLayout small = layer("menu");
    small.objects.push_back(scaled(1, 2));
    ASSERT_TRUE(store.save(small));
    const fs::path file = dir.path() / "own" / "menu.ron";
    const std::string before = text_of(file);

    LayerLayout big = small;
    // 198 more objects make a text well over the limit set below, which is 16 bytes more than the
    // present file.
    for (std::uint32_t id = 2; id < 200; ++id) big.objects.push_back(scaled(id, 3));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignored, it lets
    // the write fail with an error that `save` can return.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = before.size() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    auto failed = store.save(big);
    // Put back before the next assertion that may leave the test, as the limit holds for the whole
    // process.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_FALSE(failed);
    EXPECT_EQ(text_of(file), before);
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(dir.path() / "own")) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"menu.ron"});
    // The store's memory changes only after a successful write, so it still holds the single
    // object.
    EXPECT_EQ(store.layers[0].objects.size(), 1u);
}

TEST_F(LayoutStore, LayersSharingAStemKeepTheirOwnFiles) {
    Layouts store = Layouts::create(dir.path() / "own");
    LayerLayout dotted = layer("title.v2");
    dotted.objects.push_back(scaled(1, 2));
    LayerLayout underscored = layer("title_v2");
    underscored.objects.push_back(scaled(1, 3));
    auto first = store.save(dotted);
    auto second = store.save(underscored);
    ASSERT_TRUE(first && second);
    // Both layers ask for `title_v2.ron`; the first gets it and the second falls back to the stem
    // with its hash.
    EXPECT_EQ(*first, dir.path() / "own" / "title_v2.ron");
    EXPECT_EQ(*second, dir.path() / "own" / fmt::format("title_v2_{:08x}.ron", underscored.hash));

    Layouts fresh = Layouts::create(dir.path() / "own");
    ASSERT_NE(find_layer(fresh, dotted.hash), nullptr);
    ASSERT_NE(find_layer(fresh, underscored.hash), nullptr);
    EXPECT_EQ(find_layer(fresh, dotted.hash)->objects, dotted.objects);
    EXPECT_EQ(find_layer(fresh, underscored.hash)->objects, underscored.objects);

    // Saving again goes to the same files, and taking one back removes only its own.
    underscored.objects[0].scale = 4;
    // file_of finds the file by its hash, so no new name is chosen, though `title_v2.ron` is
    // taken.
    EXPECT_EQ(*fresh.save(underscored), *second);
    EXPECT_EQ(*fresh.save(layer("title.v2")), *first);
    Layouts third = Layouts::create(dir.path() / "own");
    EXPECT_EQ(find_layer(third, dotted.hash), nullptr);
    ASSERT_NE(find_layer(third, underscored.hash), nullptr);
    EXPECT_EQ(find_layer(third, underscored.hash)->objects[0].scale, 4.0f);
}

// The fallback name may be another layer's own name, and a layer named
// "crops" would be saved where reading skips it: both count as taken.
TEST_F(LayoutStore, FallbackNamesAndTheCropsFileAreTaken) {
    Layouts store = Layouts::create(dir.path() / "own");
    // The second name is the very fallback that `title.v2` would take. When the third is saved,
    // both `title_v2.ron` and the hash name are in use, so it ends up with `_2`.
    const std::vector<std::string> names = {"title_v2", fmt::format("title_v2_{:08x}", name_hash("title.v2")),
                                            "title.v2", "Crops", "crops"};
    std::vector<LayerLayout> saved;
    std::vector<fs::path> files;
    for (std::size_t k = 0; k < names.size(); ++k) {
        LayerLayout l = layer(names[k]);
        // Each layer gets a scale of its own, 2 to 6, so that swapped or overwritten files would
        // show in the comparison at the end.
        l.objects.push_back(scaled(1, static_cast<float>(k + 2)));
        auto path = store.save(l);
        ASSERT_TRUE(path && *path) << names[k];
        files.push_back((*path)->filename());
        saved.push_back(std::move(l));
    }
    EXPECT_EQ(files, (std::vector<fs::path>{"title_v2.ron", names[1] + ".ron", names[1] + "_2.ron",
                                            fmt::format("Crops_{:08x}.ron", name_hash("Crops")),
                                            fmt::format("crops_{:08x}.ron", name_hash("crops"))}));
    Layouts fresh = Layouts::create(dir.path() / "own");
    for (const LayerLayout& l : saved) {
        ASSERT_NE(find_layer(fresh, l.hash), nullptr) << l.layer;
        EXPECT_EQ(find_layer(fresh, l.hash)->objects, l.objects) << l.layer;
    }
}

TEST_F(LayoutStore, AHandNamedFileIsSavedInPlace) {
    LayerLayout l = layer("menu");
    l.objects.push_back(scaled(1, 2));
    dir.write("own/my menu.ron", l.to_ron());
    // The usual name for `menu` is held by another layer here; the save must neither use it nor
    // pick a fallback, since the hash already leads to `my menu.ron`.
    dir.write("own/menu.ron", layer("other").to_ron());
    Layouts store = Layouts::create(dir.path() / "own");
    l.objects[0].scale = 5;
    EXPECT_EQ(*store.save(l), dir.path() / "own" / "my menu.ron");
    EXPECT_EQ(LayerLayout::from_ron(text_of(dir.path() / "own" / "menu.ron"))->layer, "other");
}

TEST_F(LayoutStore, PackPicturesOutsideThePackAreNotRead) {
    LayerLayout l = layer("menu");
    ObjectLayout escaping = moved(1, 2);
    // An absolute path, which would leave the images folder when joined to it, as would the `..`
    // parts below.
    escaping.image = "/etc/logo.png";
    l.objects.push_back(escaping);
    l.adds.push_back({"Up", "../../x.png", {}, {}, 0, 0, 0});
    l.adds.push_back({"Ok", "ok.png", {}, {}, 0, 0, 0});
    const fs::path file = dir.write("low/menu.ron", l.to_ron());
    ::testing::internal::CaptureStderr();
    Layouts store = Layouts::create(dir.path() / "own");
    store.with_lower({dir.path() / "low"});
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string tail = ": a pack picture outside the pack's images folder; it is not drawn\n";
    // Objects are checked before additions, which sets the order of the two messages.
    EXPECT_EQ(err, file.string() + ": /etc/logo.png" + tail + file.string() + ": ../../x.png" + tail);
    ASSERT_EQ(store.layers.size(), 1u);
    // The object keeps its offset and loses only the picture; the addition with an outside picture
    // goes whole.
    ASSERT_EQ(store.layers[0].objects.size(), 1u);
    EXPECT_EQ(store.layers[0].objects[0].image, std::nullopt);
    ASSERT_EQ(store.layers[0].adds.size(), 1u);
    EXPECT_EQ(store.layers[0].adds[0].image, (dir.path() / "low/images/ok.png").string());
}

}  // namespace

namespace {

using zvk_frontend::crops::Crop;
using zvk_frontend::crops::CropMap;

TEST_F(LayoutStore, CropsOfUpperPacksWinAndOnlyDifferencesAreSaved) {
    const Crop low_a{"fe/a.fsh", {{1, 1}, {5, 1}, {5, 5}}, false};
    const Crop low_b{"fe/b.fsh", {{0, 0}, {2, 0}, {2, 2}}, false};
    const Crop mid_a{"fe/a.fsh", {{2, 2}, {6, 2}, {6, 6}}, true};
    zvk_frontend::crops::write(dir.path() / "low", CropMap{{"a", low_a}, {"b", low_b}}).value();
    zvk_frontend::crops::write(dir.path() / "mid", CropMap{{"a", mid_a}}).value();
    Layouts store = Layouts::create(dir.path() / "own");
    store.with_lower({dir.path() / "low", dir.path() / "mid"});
    EXPECT_EQ(store.crops, (CropMap{{"a", mid_a}, {"b", low_b}}));
    EXPECT_FALSE(store.read_crops());
    // Moves the time without changing the content: read_crops goes by the times and returns true
    // though the crops are equal.
    touch(dir.path() / "mid" / "crops.ron");
    EXPECT_TRUE(store.read_crops());

    // "b" moved by one point is written, "a" as the packs below hold it is not.
    Crop moved_b = low_b;
    moved_b.points[1].x = 3;
    const Crop upper{"fe/c.fsh", {{0, 0}, {1, 0}, {1, 1}}, false};
    // `a` equals the crop of `mid`, the upper of the two lower folders; that it differs from `low`
    // doesn't matter.
    auto saved = store.save_crops(CropMap{{"a", mid_a}, {"b", moved_b}, {"Z", upper}});
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(*saved, dir.path() / "own" / "crops.ron");
    EXPECT_EQ(zvk_frontend::crops::read(dir.path() / "own"), (CropMap{{"Z", upper}, {"b", moved_b}}));
    const std::string text = text_of(*saved);
    // Names go in byte order, where `Z` comes before `b`.
    EXPECT_LT(text.find("\"Z\""), text.find("\"b\""));
    EXPECT_EQ(store.crops, (CropMap{{"Z", upper}, {"a", mid_a}, {"b", moved_b}}));

    // Equal to the packs below: the file goes.
    ASSERT_TRUE(store.save_crops(CropMap{{"a", mid_a}}));
    EXPECT_FALSE(fs::exists(dir.path() / "own" / "crops.ron"));
    // `b` was left out of the saved map, yet it is back as the lower pack has it: a save can't
    // take a lower crop away.
    EXPECT_EQ(store.crops, (CropMap{{"a", mid_a}, {"b", low_b}}));

    Layouts none = Layouts::create(std::nullopt);
    auto refused = none.save_crops(CropMap{{"a", mid_a}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), kNoSaveTarget);
}

}  // namespace
