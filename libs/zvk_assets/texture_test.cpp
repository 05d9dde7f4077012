/*
 * Checks the texture index and the bank loader against small files written to a temporary folder
 * and read through a real Vfs. Each index test writes its files, opens the folder, builds the
 * index and queries it; the files are chosen so that the returned name, position or blend value
 * tells which namesake won. The load test covers level counts, sizes and errors.
 */
#include "zvk_assets/texture.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fsh_writer.hpp"
#include "testing/gro_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"

namespace {

namespace tx = zvk_assets::texture;
using zvk_testing::FshImage;
using zvk_testing::GroBlock;
using zvk_testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

// A bank of equal 1 x 1 images in one grey shade. With one image the index takes it; with two it
// is left out.
Bytes one_pixel_bank(std::uint8_t shade, std::size_t images = 1) {
    std::vector<FshImage> list;
    for (std::size_t k = 0; k < images; ++k) {
        list.push_back({"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, 1, 1, {{shade, shade, shade, 255}})}});
    }
    return zvk_testing::write_fsh(list);
}

// The Vfs keeps only paths for loose files and reads them on demand, so dir has to outlive its
// use. It owns its cache through a unique_ptr and is therefore moved out, not copied.
zvk_assets::vfs::Vfs open(const TempDir& dir) {
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    EXPECT_TRUE(vfs) << vfs.error().text();
    return std::move(*vfs);
}

TEST(TexturePrefix, SharedPrefixCountsNormalisedComponents) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t shared;
    };
    // The file name counts as a component, so equal names share 3. Row two reaches 2 only if
    // backslashes, upper case and "./" are normalised, and the last row only if empty parts are
    // dropped.
    const Case cases[] = {
        {"a/tex/wood.fsh", "a/models/hut.fpm", 1},
        {"A\\Tex\\wood.fsh", "./a/tex/x.fpm", 2},
        {"a/tex/wood.fsh", "a/tex/wood.fsh", 3},
        {"a/tex", "a/tex/wood.fsh", 2},
        {"b/x", "c/x", 0},
        {"//a//b", "a/b/c", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(tx::shared_prefix(c.a, c.b), c.shared) << c.a << " ~ " << c.b;
}

TEST(TextureIndex, NearestFolderPicksTheBank) {
    TempDir dir;
    dir.write("a/tex/wood.fsh", one_pixel_bank(1));
    dir.write("b/tex/Wood.FSH", one_pixel_bank(2));
    dir.write("b/models/deep/tex/wood.fsh", one_pixel_bank(3));
    dir.write("c/double.fsh", one_pixel_bank(4, 2));
    dir.write("c/broken.fsh", Bytes{'S', 'H', 'P'});
    const auto vfs = open(dir);
    const auto index = tx::TextureIndex::build(vfs);

    // The context shares "b" and "models" with the deep bank, only "b" with b/tex/Wood.FSH and
    // nothing with a/tex, so 2 beats 1 and 0.
    EXPECT_EQ(index.find("WOOD", "b/models/hut.fpm"), "b/models/deep/tex/wood.fsh");
    EXPECT_EQ(index.find("wood", "b/tex/hut.fpm"), "b/tex/Wood.FSH");
    EXPECT_EQ(index.find("wood", "a/models/hut.fpm"), "a/tex/wood.fsh");
    // Nothing shared: the first in listing order.
    EXPECT_EQ(index.find("wood", "c/x.fpm"), "a/tex/wood.fsh");
    // Keys are stems only; banks of two images and broken banks are left out.
    EXPECT_EQ(index.find("wood.fsh", "a/x"), std::nullopt);
    // find lowers the case of the name asked for but cuts neither folder nor extension from it.
    EXPECT_EQ(index.find("tex/wood", "a/x"), std::nullopt);
    EXPECT_EQ(index.find("double", "c/x"), std::nullopt);
    EXPECT_EQ(index.find("broken", "c/x"), std::nullopt);
    EXPECT_EQ(index.banks.size(), 1u);
}

TEST(TextureIndex, MaterialsLeadToTheirTextures) {
    TempDir dir;
    dir.write("tex/skytex.fsh", one_pixel_bank(1));
    dir.write("tex/f1.fsh", one_pixel_bank(2));
    // The blocks try the ways a chain can go: to a bank, to itself, round a ring of two, or
    // through a second material. "Numbers" has no word after the 5, so it names no texture and
    // makes no material.
    dir.write("fx/sky.gro", zvk_testing::write_gro({
                                {"Sky", {{"map skytex"}}},
                                {"Self", {{"clampmap self"}}},
                                {"A", {{"map B"}}},
                                {"B", {{"map a"}}},
                                {"Numbers", {{"animMap 5"}}},
                                {"Flicker", {{"animmap 2 f1 sky"}}},
                                {"Hop", {{"map flicker"}}},
                            }));
    // This file must add nothing and must not keep sky.gro from being indexed.
    dir.write("fx/bad.gro", "Oops { { nested { } } }");
    const auto vfs = open(dir);
    const auto index = tx::TextureIndex::build(vfs);

    EXPECT_EQ(index.find("sky", "x.fpm"), "tex/skytex.fsh");
    // The lowered texture equals the key, so the chain stops at its first step.
    EXPECT_EQ(index.find("self", "x.fpm"), std::nullopt);
    EXPECT_EQ(index.find("A", "x.fpm"), std::nullopt);  // A -> B -> A ends
    EXPECT_EQ(index.find("b", "x.fpm"), std::nullopt);
    EXPECT_EQ(index.materials.count("numbers"), 0u);
    EXPECT_EQ(index.materials.count("oops"), 0u);
    // The chain goes Hop -> Flicker (whose texture is f1) -> f1.
    EXPECT_EQ(index.find("hop", "x.fpm"), "tex/f1.fsh");

    const tx::Material* m = index.material("SKY", "x");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(*m, (tx::Material{"fx/sky.gro", "skytex", std::nullopt}));

    // Frames are looked up among the banks alone: "sky" is a material, not a bank.
    const auto stage = index.stage("flicker", "x.fpm");
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->stage.frames, (std::vector<std::string>{"f1", "sky"}));
    // The empty second slot keeps banks in line with frames.
    EXPECT_EQ(stage->banks, (std::vector<std::optional<std::string>>{"tex/f1.fsh", std::nullopt}));
    EXPECT_EQ(index.stage("sky", "x.fpm"), std::nullopt);
}

TEST(TextureIndex, NearestMaterialAndTheFolderRule) {
    TempDir dir;
    // The two definitions differ only in the alphamode line, so the blend value tells which was
    // chosen: 2 for alpha, 14 for plain.
    const std::string alpha = zvk_testing::write_gro({{"Glass", {{"map glass", "alphamode srcalpha"}}}});
    const std::string plain = zvk_testing::write_gro({{"Glass", {{"map glass"}}}});
    dir.write("root/stadium/stadium.gro", alpha);
    dir.write("root/stadiumx/other.gro", plain);
    // With no folder in its name, top.gro applies everywhere, yet it shares no component with the
    // contexts below and so never wins "Glass" here.
    dir.write("top.gro", zvk_testing::write_gro({{"Glass", {{"map glass"}}}, {"Top", {{"map t", "depthwrite"}}}}));
    const auto vfs = open(dir);
    const auto index = tx::TextureIndex::build(vfs);
    ASSERT_EQ(index.materials.at("glass").size(), 3u);
    ASSERT_EQ(index.renders.at("glass").size(), 3u);

    // Listing order is by normalised name: root/stadium/, root/stadiumx/, top.gro.
    EXPECT_EQ(index.nearest("glass", "root/stadium/gfx/seats.fpm"), 0u);
    // root/stadiumx/other.gro shares two components with this context, root/stadium/stadium.gro
    // only "root".
    EXPECT_EQ(index.nearest("glass", "root/stadiumx/a.fpm"), 1u);
    EXPECT_EQ(index.nearest("glass", "elsewhere/a.fpm"), 0u);
    EXPECT_EQ(index.nearest("none", "a"), std::nullopt);

    const auto seats = index.render("glass", "root/stadium/gfx/seats.fpm");
    ASSERT_TRUE(seats);
    EXPECT_EQ(seats->blend, 2);
    EXPECT_EQ(index.render("glass", "root/stadium/seats.fpm")->blend, 2);
    // The nearest definition lies in root/stadium, which root/pitch is not below.
    EXPECT_EQ(index.render("glass", "root/pitch/grass.fpm"), std::nullopt);
    // "root/stadium" is a textual prefix of this folder, but 14 shows that the stadiumx definition
    // was used.
    EXPECT_EQ(index.render("GLASS", "root/stadiumx/a.fpm")->blend, 14);
    // A definition at the top applies everywhere.
    const auto top = index.render("top", "root/pitch/grass.fpm");
    ASSERT_TRUE(top);
    EXPECT_FALSE(top->no_depth_write);
}

TEST(TextureLoad, LevelsStopAtOnePixel) {
    TempDir dir;
    std::vector<std::vector<std::uint8_t>> levels(10);
    // Sizes are halved without a floor of 1, so 64 >> 7 is 0 and levels 7 to 9 get no bytes. The
    // other levels are filled with their own number.
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i].assign((std::size_t{256} >> i) * (std::size_t{64} >> i), static_cast<std::uint8_t>(i));
    std::vector<std::array<std::uint8_t, 4>> palette;
    // Entry k has red k, so the first decoded byte of a level is the number of that level.
    for (std::uint8_t k = 0; k < 10; ++k) palette.push_back({k, 0, 0, 255});
    dir.write("big.fsh", zvk_testing::write_fsh({{"big", {zvk_testing::fsh_pixels(zvk_formats::fsh::kIndexed8, 256, 64, levels),
                                                           zvk_testing::fsh_palette32(palette)}}}));
    // A stored width of 0 with 16 bytes: one pixel by four at 4 bytes each.
    dir.write("thin.fsh", zvk_testing::write_fsh({{"thin", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, 0, 4,
                                                                                      {Bytes(16, 9)})}}}));
    dir.write("empty.fsh", zvk_testing::write_fsh({}));
    dir.write("bad.fsh", Bytes{'S', 'H', 'P', 'Q', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto vfs = open(dir);

    auto big = tx::load(vfs, "BIG.fsh");
    ASSERT_TRUE(big) << big.error().text();
    EXPECT_EQ(big->name, "BIG.fsh");
    EXPECT_EQ(big->width, 256u);
    EXPECT_EQ(big->height, 64u);
    // bit_width(256) is 9, so the tenth stored level is not decoded.
    ASSERT_EQ(big->levels.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        const std::size_t w = std::max<std::size_t>(1, 256 >> i), h = std::max<std::size_t>(1, 64 >> i);
        EXPECT_EQ(big->levels[i].size(), 4 * w * h) << i;
        // Levels 7 and 8 have no stored bytes and read what follows.
        if (i <= 6) {
            EXPECT_EQ(big->levels[i][0], i) << i;
        }
    }

    // A block 0 pixels wide decodes one pixel wide, and the size says so.
    auto thin = tx::load(vfs, "thin.fsh");
    ASSERT_TRUE(thin) << thin.error().text();
    EXPECT_EQ(thin->width, 1u);
    EXPECT_EQ(thin->height, 4u);
    // A height of 4 would allow three levels, but only one is stored.
    ASSERT_EQ(thin->levels.size(), 1u);
    EXPECT_EQ(thin->levels[0].size(), 16u);

    auto empty = tx::load(vfs, "empty.fsh");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().text(), "empty.fsh: no images");
    auto bad = tx::load(vfs, "bad.fsh");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().text(), "bad.fsh: unsupported magic [83, 72, 80, 81]");
    auto missing = tx::load(vfs, "gone.fsh");
    ASSERT_FALSE(missing);
    // The error from the file system comes through load unchanged, not wrapped as a format error.
    EXPECT_EQ(missing.error().kind, zvk_assets::vfs::Error::Kind::NotFound);
}

}  // namespace
