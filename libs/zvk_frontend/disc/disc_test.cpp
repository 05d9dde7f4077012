/*
 * Exercises picture lookup, the cache and its drop log against real files, then the quad fitting
 * of keep_shape with plain numbers. Fixture writes game banks and a pack into temporary folders
 * and makes a Disc over them, with or without replacements; the tests register image texts with
 * add_image, look references up and compare keys, old sizes and pictures. Lookups go through look
 * where the printed text matters, since notices appear on the lookup that first decodes a picture
 * and not on later ones. The Fixture has to outlive its Disc, which keeps a pointer to the vfs.
 */
#include "zvk_frontend/disc/disc.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fsh_writer.hpp"
#include "testing/png_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"

namespace zvk_frontend::disc {
namespace {

using zvk_vrell::draw::kPackImage;
using zvk_vrell::draw::TexRef;

// One direct 32-bit image with every byte 200, alpha included; the crop checks tell kept pixels
// (200) from cleared ones (0) by it.
std::vector<std::uint8_t> bank(std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint8_t> bgra(std::size_t{w} * h * 4, 200);
    return zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, w, h, {bgra})}}});
}

std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h) {
    zvk_testing::PngPicture p;
    p.width = w;
    p.height = h;
    p.samples.assign(std::size_t{w} * h * 4, 255);
    return zvk_testing::write_png(p);
}

// Game data of four 64 x 32 banks, replacements for three of them (one of
// other proportions, one broken, one for a bank the data lacks), a pack's
// pictures and a resource table that names the banks.
struct Fixture {
    zvk_testing::TempDir data;
    zvk_testing::TempDir pack;
    // Declared after the folders because its initializer runs open, which writes into both;
    // members are initialized in order of declaration.
    zvk_assets::vfs::Vfs vfs = open();

    zvk_assets::vfs::Vfs open() {
        for (const char* name : {"frontend/menu/logo.fsh", "frontend/menu/odd.fsh", "frontend/menu/bad.fsh",
                                 "frontend/menu/plain.fsh"})
            data.write(name, bank(64, 32));
        pack.write("remaster/logo.png", png(256, 128));
        pack.write("remaster/odd.png", png(256, 100));
        pack.write("remaster/bad.png", std::string_view("not a picture"));
        pack.write("remaster/lost.png", png(8, 8));
        pack.write("remaster/textures.txt", std::string_view("logo.png = frontend/menu/logo.fsh\n"
                                                             "odd.png = frontend/menu/odd.fsh\n"
                                                             "bad.png = frontend/menu/bad.fsh\n"
                                                             "lost.png = frontend/menu/lost.fsh\n"));
        // The capital extension still counts as a picture, and its variant 2 is found under the
        // lower-case name on the next line.
        pack.write("images/sign.PNG", png(16, 8));
        pack.write("images/sign.2.png", png(8, 8));
        // 70000 is above 65535, the largest 16-bit size; one row keeps the file small.
        pack.write("images/huge.png", png(70000, 1));
        pack.write("images/broken.png", std::string_view("not a picture"));
        auto v = zvk_assets::vfs::Vfs::open(data.path());
        // EXPECT, as ASSERT returns without a value and so doesn't compile in a function that
        // returns one.
        EXPECT_TRUE(v) << v.error().text();
        return std::move(*v);
    }

    static zvk_assets::frontend::Resources resources() {
        zvk_assets::frontend::Resources r;
        // Resource 3 goes to choice 30 and from there to its path, whose capitals and backslashes
        // the lookup has to normalize.
        r.choices[3] = {30};
        r.paths[30] = "FrontEnd\\Menu\\Logo.FSH";
        r.choices[4] = {40};
        r.paths[40] = "frontend/menu/plain.fsh";
        // Script 0xab12 names its resource 3 through its own table.
        r.script_choices[{0xab12, 3}] = {7};
        // For script 0xab12 the same resource 3 leads to choice 7 and the odd bank, where script
        // 0x1234 gets the logo.
        r.found[{0xab12, 7}] = zvk_assets::frontend::Found{{}, "", std::string("frontend/menu/odd.fsh")};
        return r;
    }

    Disc disc(bool replaced = true) {
        std::optional<zvk_assets::remaster::Remastered> r;
        if (replaced) {
            auto read = zvk_assets::remaster::Remastered::read(pack.path() / "remaster" / "textures.txt");
            EXPECT_TRUE(read) << read.error().text();
            r = std::move(*read);
        }
        // Creating a Disc prints nothing, even with the broken replacement in the pack, as
        // pictures are decoded at lookup.
        testing::internal::CaptureStderr();
        Disc d = Disc::create(vfs, resources(), {}, std::move(r), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        return d;
    }

    std::string image(std::string_view name) const { return (pack.path() / "images" / name).string(); }
    std::string remaster(std::string_view name) const { return (pack.path() / "remaster" / name).string(); }
};

// The key and old size of a reference, and what it printed.
struct Looked {
    std::optional<std::pair<std::string, OldSize>> found;
    std::string printed;
};

Looked look(const Disc& d, const TexRef& tex) {
    testing::internal::CaptureStderr();
    Looked out{d.keyed_texture(tex), {}};
    out.printed = testing::internal::GetCapturedStderr();
    return out;
}

TEST(DiscLookup, ReferenceForms) {
    Fixture fx;
    Disc d = fx.disc(false);
    const auto pack_ref = [&](std::string_view text, std::uint8_t choice = 0) {
        // The id is an unsigned hash and TexRef holds a signed one; Disc casts it back.
        return TexRef{static_cast<std::int32_t>(d.add_image(text)), kPackImage, choice};
    };
    struct Case {
        const char* what;
        TexRef tex;
        std::optional<std::string> key;
        OldSize size;
    };
    std::filesystem::create_directory(fx.image("sign.4.png"));
    // A TexRef lists id, owner and choice: {3, 0x1234, 0} is resource 3 of script 0x1234. A key of
    // none means the lookup must find nothing.
    const std::vector<Case> cases = {
        {"resource", {3, 0x1234, 0}, "frontend/menu/logo.fsh", {64, 32}},
        {"resource of a script's own table", {3, 0xab12, 0}, "frontend/menu/odd.fsh", {64, 32}},
        {"no such resource", {9, 0x1234, 0}, std::nullopt, {}},
        {"res: reference", pack_ref("res:0000ab12:00000003"), "frontend/menu/odd.fsh", {64, 32}},
        {"res: with a plus and capitals", pack_ref("res:+AB12:3"), "frontend/menu/odd.fsh", {64, 32}},
        {"res: of another script", pack_ref(Disc::resource_spec(0x1234, 3)), "frontend/menu/logo.fsh", {64, 32}},
        {"res: that isn't hexadecimal", pack_ref("res:xyz:1"), std::nullopt, {}},
        {"res: that overflows", pack_ref("res:100000000:3"), std::nullopt, {}},
        {"RES: in capitals", pack_ref("RES:0000ab12:00000003"), std::nullopt, {}},
        {"game texture name", pack_ref("frontend/menu/plain.fsh"), "frontend/menu/plain.fsh", {64, 32}},
        {"pack picture", pack_ref(fx.image("sign.PNG")), fx.image("sign.PNG"), {16, 8}},
        {"its variant 2", pack_ref(fx.image("sign.PNG"), 2), fx.image("sign.2.png"), {8, 8}},
        {"no variant 3", pack_ref(fx.image("sign.PNG"), 3), fx.image("sign.PNG"), {16, 8}},
        {"a folder is no variant", pack_ref(fx.image("sign.PNG"), 4), fx.image("sign.PNG"), {16, 8}},
        {"no image of the id", {12345, kPackImage, 0}, std::nullopt, {}},
        {"crop that isn't there", pack_ref("crop:x"), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto got = look(d, c.tex);
        EXPECT_EQ(got.printed, "") << c.what;
        ASSERT_EQ(got.found.has_value(), c.key.has_value()) << c.what;
        if (!c.key) continue;
        EXPECT_EQ(got.found->first, *c.key) << c.what;
        EXPECT_EQ(got.found->second, c.size) << c.what;
        EXPECT_EQ(d.texture(c.tex), c.size) << c.what;
        ASSERT_NE(d.shown(*c.key), nullptr) << c.what;
    }
    EXPECT_EQ(d.resource_spec(0xab12, 3), "res:0000ab12:00000003");
    // shown wants the exact cache key; texture_at below normalizes its path first.
    EXPECT_EQ(d.shown("FrontEnd\\Menu\\Logo.FSH"), nullptr);
    EXPECT_EQ(d.shown("frontend/menu/logo.fsh")->full_chain, false);
    EXPECT_FALSE(d.shown("frontend/menu/logo.fsh")->aspect);
    EXPECT_TRUE(d.shown(fx.image("sign.PNG"))->full_chain);
    EXPECT_EQ(d.texture_at("FRONTEND\\menu\\plain.FSH"), (OldSize{64, 32}));
    EXPECT_EQ(d.texture_at("frontend/menu/none.fsh"), std::nullopt);

    // Nothing is cached for references that name no path or no image.
    const std::size_t entries = d.textures.size();
    (void)d.keyed_texture({9, 0x1234, 0});
    (void)d.keyed_texture({12345, kPackImage, 0});
    // Both references leave keyed_texture before a key reaches the cache. The unknown crop does
    // have a key, so it gets an entry.
    EXPECT_EQ(d.textures.size(), entries);
    EXPECT_TRUE(d.textures.contains("crop:x"));  // cached as none

    // The crop appears when the crops in force gain it.
    d.set_crops({{"x", crops::Crop{"FrontEnd\\Menu\\Logo.FSH", {{0, 0}, {32, 0}, {32, 32}, {0, 32}}, false}}});
    // set_crops dropped the none cached under this key, so the lookup cuts anew.
    const auto cut = look(d, pack_ref("crop:x"));
    ASSERT_TRUE(cut.found);
    EXPECT_EQ(cut.found->first, "crop:x");
    EXPECT_EQ(cut.found->second, (OldSize{64, 32}));
    const Shown* shown = d.shown("crop:x");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->full_chain);
    // Byte 3 of a four-byte pixel is its alpha. The crop keeps x from 0 to 32, so pixel 0 holds
    // the bank's 200 and pixel 40 of the top row is cleared.
    EXPECT_EQ(shown->texture.levels[0][3], 200);  // left half kept
    EXPECT_EQ(shown->texture.levels[0][40 * 4 + 3], 0);  // right half cleared
}

TEST(DiscLookup, ReplacementsAndTheirLines) {
    Fixture fx;
    Disc d = fx.disc();
    const auto logo = look(d, {3, 0x1234, 0});
    EXPECT_EQ(logo.printed, "frontend/menu/logo.fsh: remastered " + fx.remaster("logo.png") + " (256x128 for 64x32)\n");
    ASSERT_TRUE(logo.found);
    EXPECT_EQ(logo.found->second, (OldSize{64, 32}));
    const Shown* s = d.shown("frontend/menu/logo.fsh");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->aspect, 2.0f);
    EXPECT_TRUE(s->full_chain);
    EXPECT_EQ(s->texture.width, 256u);

    // 256:100 is 2.56 against the bank's 2.0, which adds the note on proportions.
    const auto odd = look(d, {3, 0xab12, 0});
    EXPECT_EQ(odd.printed,
              "frontend/menu/odd.fsh: remastered " + fx.remaster("odd.png") + " (256x100 for 64x32, other proportions)\n");
    // A second lookup decodes nothing and prints nothing.
    EXPECT_EQ(look(d, {3, 0xab12, 0}).printed, "");

    // The expected text comes from load_png itself, so the test doesn't depend on the decoder's
    // wording.
    const auto error = zvk_assets::remaster::load_png(fx.remaster("bad.png"));
    ASSERT_FALSE(error);
    EXPECT_EQ(look(d, {static_cast<std::int32_t>(d.add_image("frontend/menu/bad.fsh")), kPackImage, 0}).printed,
              error.error().text() + ": the disc's texture is drawn\n");
    EXPECT_EQ(d.shown("frontend/menu/bad.fsh")->texture.width, 64u);
    EXPECT_FALSE(d.shown("frontend/menu/bad.fsh")->aspect);

    // A replacement of a bank the data lacks shows nothing.
    EXPECT_EQ(d.texture_at("frontend/menu/lost.fsh"), std::nullopt);

    const auto huge = look(d, {static_cast<std::int32_t>(d.add_image(fx.image("huge.png"))), kPackImage, 0});
    EXPECT_FALSE(huge.found);
    EXPECT_EQ(huge.printed, fx.image("huge.png") + ": 70000x1 is larger than 65535 pixels; nothing is drawn for it\n");

    // A pack picture has no bank to fall back on, so a broken one is cached as none.
    const auto broken_error = zvk_assets::remaster::load_png(fx.image("broken.png"));
    ASSERT_FALSE(broken_error);
    const auto broken = look(d, {static_cast<std::int32_t>(d.add_image(fx.image("broken.png"))), kPackImage, 0});
    EXPECT_FALSE(broken.found);
    EXPECT_EQ(broken.printed, broken_error.error().text() + ": nothing is drawn for it\n");
    EXPECT_TRUE(d.textures.contains(fx.image("broken.png")));

    // A crop of a texture the disc lacks says so once and is cached as none.
    d.set_crops({{"gone", crops::Crop{"Nowhere.fsh", {{0, 0}, {1, 0}, {1, 1}}, false}}});
    const TexRef gone{static_cast<std::int32_t>(d.add_image("crop:gone")), kPackImage, 0};
    // The line gives the normalized source name; the second lookup finds the cached none and stays
    // quiet.
    EXPECT_EQ(look(d, gone).printed, "crop gone: no texture nowhere.fsh on the disc; nothing is drawn for it\n");
    EXPECT_EQ(look(d, gone).printed, "");

    // A crop carries its source's aspect.
    d.set_crops({{"logo", crops::Crop{"frontend/menu/logo.fsh", {{0, 0}, {64, 0}, {64, 16}}, false}}});
    ASSERT_TRUE(look(d, {static_cast<std::int32_t>(d.add_image("crop:logo")), kPackImage, 0}).found);
    EXPECT_EQ(d.shown("crop:logo")->aspect, 2.0f);
    // 256 is the replacement's width: the crop was cut from it, not from the 64 wide bank.
    EXPECT_EQ(d.shown("crop:logo")->texture.width, 256u);
}

TEST(DiscCache, CropChangesDropTheirPictures) {
    Fixture fx;
    Disc d = fx.disc(false);
    const crops::Crop a{"frontend/menu/plain.fsh", {{0, 0}, {8, 0}, {8, 8}}, false};
    const crops::Crop b{"frontend/menu/plain.fsh", {{1, 1}, {9, 1}, {9, 9}}, true};
    d.set_crops({{"a", a}, {"b", b}});
    // Both crops are new against the empty map, so both keys are logged although nothing was
    // cached yet.
    EXPECT_EQ(d.drop_log, (std::vector<std::string>{"crop:a", "crop:b"}));
    const TexRef ref_a{static_cast<std::int32_t>(d.add_image("crop:a")), kPackImage, 0};
    ASSERT_TRUE(d.keyed_texture(ref_a));

    d.set_crops({{"a", a}, {"b", b}});
    EXPECT_EQ(d.drop_log.size(), 2u) << "an equal map logs nothing";
    EXPECT_NE(d.shown("crop:a"), nullptr);

    crops::Crop moved = a;
    moved.points[1].x = 7.5f;
    d.set_crops({{"a", moved}, {"b", b}, {"c", a}});
    // Crop a was altered, so both passes of set_crops find it and it is logged twice; c is new and
    // logged once; b is unchanged.
    EXPECT_EQ(d.drop_log, (std::vector<std::string>{"crop:a", "crop:b", "crop:a", "crop:a", "crop:c"}));
    EXPECT_EQ(d.shown("crop:a"), nullptr);

    d.set_crops({{"a", moved}, {"c", a}});
    // A removed crop is dropped as well; a and c are equal in both maps and add nothing.
    EXPECT_EQ(d.drop_log.back(), "crop:b");
    EXPECT_EQ(d.drop_log.size(), 6u);

    d.drop_texture("never/looked/up");
    auto [keys, cursor] = d.dropped(4);
    // Positions 4 to 6 of a log of 7. A key that was never cached is logged all the same.
    EXPECT_EQ(keys, (std::vector<std::string>{"crop:c", "crop:b", "never/looked/up"}));
    EXPECT_EQ(cursor, 7u);
    auto [none, end] = d.dropped(10);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(end, 7u);

    // Re-adding a text gives the same id.
    EXPECT_EQ(d.add_image("crop:a"), static_cast<std::uint32_t>(ref_a.id));
}

TEST(KeepShape, CentresThePicturesProportions) {
    // Corners run left to right, the pair with the lower y first. This quad is 512 x 256, so 2:1
    // on a 512 x 512 screen.
    const Corners wide{{{0, 128}, {512, 128}, {0, 384}, {512, 384}}};
    const Corners square{{{128, 128}, {384, 128}, {128, 384}, {384, 384}}};
    // A 1:1 picture keeps the height of 256 and gets a width of 256, centred at x 128 to 384.
    EXPECT_EQ(keep_shape(wide, 512, 512, 1.0f), square);
    EXPECT_EQ(keep_shape(wide, 512, 512, 2.0f), wide);
    // A tall picture in the same quad: full height, a quarter of the width.
    const Corners tall{{{192, 128}, {320, 128}, {192, 384}, {320, 384}}};
    // Height 256 times 0.5 is width 128, centred on 256: x 192 to 320.
    EXPECT_EQ(keep_shape(wide, 512, 512, 0.5f), tall);
    // Stretched to 1024 x 512 pixels the quad is 4:1 on screen.
    EXPECT_EQ(keep_shape(wide, 1024, 512, 4.0f), wide);
    const Corners flat{{{0, 0}, {0, 0}, {0, 10}, {0, 10}}};
    // A quad without width has no proportions to fit and comes back as it is; so does the wide
    // quad for a screen width of 0.
    EXPECT_EQ(keep_shape(flat, 512, 512, 1.0f), flat);
    EXPECT_EQ(keep_shape(wide, 0, 512, 1.0f), wide);
}

}  // namespace
}  // namespace zvk_frontend::disc
