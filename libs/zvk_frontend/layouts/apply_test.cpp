/*
 * Runs apply_layers and Layouts::apply against a real host and disc built on temporary folders,
 * then reads the host's maps. The image handles found there are looked up in the disc's own table
 * to see which reference was asked for. No drawing takes place; the tests cover which entries
 * exist and what they hold.
 */
#include "zvk_frontend/layouts/apply.hpp"

#include <gtest/gtest.h>

#include "testing/temp_dir.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/layouts/store.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zvk_frontend::layouts;
using zvk_formats::flow::name_hash;
using zvk_vrell::frontend::FrontEnd;

// Member order matters: `vfs` opens the data folder and `disc` is created from `vfs`, so both must
// be declared after what they use. Destruction runs the other way, which removes the folders last.
struct Session {
    zvk_testing::TempDir data;
    zvk_testing::TempDir pack;
    zvk_assets::vfs::Vfs vfs = zvk_assets::vfs::Vfs::open(data.path()).value();
    zvk_frontend::disc::Disc disc = zvk_frontend::disc::Disc::create(vfs, {}, {}, std::nullopt, nullptr);
    FrontEnd host = FrontEnd::create();
    fs::path images() const { return pack.path() / "images"; }
};

// The hash is set by hand because apply_layers keys by `hash` and does not read `layer`.
LayerLayout one(ObjectLayout o) {
    LayerLayout l;
    l.layer = "menu";
    l.hash = name_hash("menu");
    l.objects.push_back(std::move(o));
    return l;
}

TEST(ApplyLayers, ObjectLayoutsFillTheirOwnMapsOnly) {
    Session s;
    ObjectLayout pinned;
    pinned.id = 1;
    pinned.pin_x = Edge::start();
    ObjectLayout texted;
    texted.id = 2;
    // The UTF-8 bytes C3 A9 are one character, U+00E9, so the override below has two units and not
    // three.
    texted.text = "H\xC3\xA9";
    ObjectLayout zero;
    zero.id = 3;
    // Negative zero compares equal to zero, so this object counts as empty and must leave no
    // entry.
    zero.offset = {-0.0f, 0.0f};
    LayerLayout l = one(pinned);
    l.objects.push_back(texted);
    l.objects.push_back(zero);
    // A leftover from an earlier apply; the size of 1 below shows that it was cleared.
    s.host.adjustments[{9, 9}] = {};
    apply_layers(std::span(&l, 1), s.images(), {}, s.host, s.disc);
    const std::uint32_t key = name_hash("menu");
    ASSERT_EQ(s.host.adjustments.size(), 1u);
    const auto& a = s.host.adjustments.at({key, 1});
    // Start is the second kind, hence code 1.
    EXPECT_EQ(a.pin_x, 1u);
    EXPECT_EQ(a.scale, 1.0f);
    EXPECT_EQ(a.offset[0], 0.0f);
    EXPECT_EQ(a.offset[1], 0.0f);
    EXPECT_FALSE(a.hidden);
    ASSERT_EQ(s.host.overrides.size(), 1u);
    EXPECT_EQ(s.host.overrides.at({key, 2}), (zvk_vrell::text::Units{'H', 0xE9}));
    EXPECT_TRUE(s.host.images.empty());
    EXPECT_TRUE(s.host.additions.empty());
}

TEST(ApplyLayers, PicturesAreTestedAtEachApply) {
    Session s;
    ObjectLayout cropped;
    cropped.id = 1;
    cropped.image = "crop:logo";
    ObjectLayout picture;
    picture.id = 2;
    picture.image = "sign.png";
    LayerLayout l = one(cropped);
    l.objects.push_back(picture);
    // No such file is written, so this addition is dropped in both passes.
    l.adds.push_back({"Gone", "gone.png", {}, {}, 0, 0, 0});
    const fs::path sign = s.pack.write("images/sign.png", std::string_view("picture"));
    const std::uint32_t key = name_hash("menu");

    // First pass: the crop map is empty and sign.png exists, so object 2 alone gets a picture.
    apply_layers(std::span(&l, 1), s.images(), {}, s.host, s.disc);
    EXPECT_EQ(s.host.images.count({key, 1}), 0u);
    ASSERT_EQ(s.host.images.count({key, 2}), 1u);
    EXPECT_EQ(s.disc.images.at(s.host.images.at({key, 2})), (s.images() / "sign.png").string());
    ASSERT_EQ(s.host.additions.count(key), 1u);
    EXPECT_TRUE(s.host.additions.at(key).empty());  // every addition failed, the entry stays

    // Second pass with the roles swapped: the crop is now known and the file is gone. Object 2
    // losing its entry shows that the file test is made anew and not remembered.
    const zvk_frontend::crops::CropMap crop_map{{"logo", zvk_frontend::crops::Crop{"fe/logo.fsh", {}, false}}};
    fs::remove(sign);
    apply_layers(std::span(&l, 1), s.images(), crop_map, s.host, s.disc);
    ASSERT_EQ(s.host.images.count({key, 1}), 1u);
    EXPECT_EQ(s.disc.images.at(s.host.images.at({key, 1})), "crop:logo");
    EXPECT_EQ(s.host.images.count({key, 2}), 0u);

    // With no layouts the maps are still cleared, which is how a pack's changes are taken off.
    apply_layers({}, s.images(), {}, s.host, s.disc);
    EXPECT_TRUE(s.host.images.empty());
    EXPECT_TRUE(s.host.additions.empty());
}

TEST(ApplyLayers, AdditionsReachTheHostInOrder) {
    Session s;
    s.pack.write("images/a.png", std::string_view("picture"));
    LayerLayout l = one(ObjectLayout{});
    l.adds.push_back({"A", "a.png", {1, 2}, {3, 4}, 5, 6, 7});
    // Shares its name, and so its id, with the first addition; both are kept because the list is
    // not keyed by id. A "res:" reference needs no file in the images folder.
    l.adds.push_back({"A", "res:Tex", {}, {}, 0, 0, 0});
    apply_layers(std::span(&l, 1), s.images(), {}, s.host, s.disc);
    const auto& adds = s.host.additions.at(name_hash("menu"));
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].id, name_hash("A"));
    EXPECT_EQ(adds[1].id, name_hash("A"));
    EXPECT_EQ(adds[0].pos, (std::array<float, 2>{1, 2}));
    EXPECT_EQ(adds[0].size, (std::array<std::uint16_t, 2>{3, 4}));
    EXPECT_EQ(adds[0].parent, 5u);
    EXPECT_EQ(adds[0].order, 6u);
    EXPECT_EQ(adds[0].animate, 7u);
    EXPECT_EQ(s.disc.images.at(adds[1].image), "res:Tex");
}

// Here the host has no additions entry at all, whereas additions dropped during apply leave an
// empty list. So the outside references must be gone once the store has read the file, before
// apply runs.
TEST(ApplyLayers, OutsidePicturesOfAFileDrawNothing) {
    Session s;
    s.pack.write("images/ok.png", std::string_view("picture"));
    s.pack.write("screens/menu.ron",
                 "(layer: \"menu\", objects: [(id: 1, image: Some(\"/etc/logo.png\"))],"
                 " adds: [(name: \"Up\", image: \"../../x.png\")])");
    // Keeps what the store prints while loading out of the test's output; the text itself is not
    // checked.
    testing::internal::CaptureStderr();
    Layouts store = Layouts::create(s.pack.path() / "screens");
    testing::internal::GetCapturedStderr();
    store.apply(s.host, s.disc);
    EXPECT_TRUE(s.host.images.empty());
    EXPECT_TRUE(s.host.additions.empty());
    EXPECT_TRUE(s.disc.images.empty());
}

}  // namespace
