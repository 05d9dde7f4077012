/*
 * Checks material decisions against a table, then the fallback and its byte layout, then the
 * choice of BC7 and the sizes of its level copies. Small builders make the input materials, and
 * each table row joins one input to the fields expected from it. The stage codes are appended to
 * the same table, so one loop checks both groups.
 */
#include "zvk_render/material.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "zvk_render/renderer.hpp"

namespace zvk_render {
namespace {

using zvk_assets::groper::Render;
using zvk_assets::model::Material;

// Packs blend and layer into `mode` the way `decide_material` takes them apart: blend 20 and layer
// 255 give 0x14FF. `old_flags` must be set, or the decision ignores these flags.
Material old(std::uint8_t blend, std::uint8_t layer, bool repeat_u, bool repeat_v, bool alpha_bit, bool depth_write,
             std::optional<Render> render = std::nullopt) {
    Material m;
    m.name = "m";
    m.texture = "m.fsh";
    m.flag16 = repeat_u;
    m.flag17 = repeat_v;
    m.flag18 = alpha_bit;
    m.flag19_clear = depth_write;
    m.mode = static_cast<std::uint16_t>(blend << 8 | layer);
    m.old_flags = true;
    m.render = render;
    return m;
}

// Has an image in place of a texture name, which is enough to count as its own texture. The old
// flags are left unset, so `texture_alpha` decides the blend.
Material imported() {
    Material m;
    m.name = "imported";
    m.image = std::make_shared<zvk_assets::texture::Texture>();
    return m;
}

// `depth_write` is given in the positive sense and stored inverted, because `Render` holds
// `no_depth_write`. It defaults to false, so a plain stage turns depth writing off.
Render stage(std::uint8_t blend, bool alpha_test = false, std::uint8_t ref = 0, bool depth_write = false,
             bool zfill = false) {
    return Render{alpha_test, ref, !depth_write, zfill, blend};
}

// The expected `own_texture`, `alpha_test`, `alpha_ref` and `bits` are compared with uniform flags
// 0, 1, 2 and 3. A `bits` value of 5 is the lit bit 1 plus the lightmap bit 4.
struct Row {
    const char* what;
    Material material;
    bool texture_alpha;
    Blend blend;
    std::uint32_t alpha_test, alpha_ref;
    bool depth_write, prepass;
    std::uint16_t layer;
    std::uint32_t sampler, own_texture, bits;
};

TEST(MaterialDecision, TableOfFlagsAndStages) {
    // The alpha rows start from blend code 1 with depth writing on, which alone would give Opaque
    // and true, so the expected Alpha and false can come only from the stage.
    std::vector<Row> rows = {
        {"old code 1", old(1, 3, true, false, false, true), false, Blend::Opaque, 0, 192, true, false, 3, 1, 1, 1},
        {"old code 14", old(14, 0, false, true, true, false), false, Blend::Opaque, 2, 192, false, false, 0, 2, 1, 1},
        {"old code 20", old(20, 255, true, true, false, true), false, Blend::Lightmap, 0, 192, true, false, 255, 3, 1, 5},
        {"old code 2", old(2, 0, false, false, false, true), false, Blend::Alpha, 0, 192, true, false, 0, 0, 1, 1},
        {"old code 0", old(0, 0, false, false, false, true), false, Blend::Alpha, 0, 192, true, false, 0, 0, 1, 1},
        {"alpha row, bit, ref 128", old(1, 0, false, false, true, true, stage(2, true, 128)), false, Blend::Alpha, 2,
         192, false, false, 0, 0, 1, 1},
        {"alpha row, bit, ref 200", old(1, 0, false, false, true, true, stage(2, true, 200)), false, Blend::Alpha, 2,
         200, false, false, 0, 0, 1, 1},
        {"alpha row without the bit", old(1, 0, false, false, false, true, stage(2, true, 128)), false, Blend::Alpha,
         2, 128, false, false, 0, 0, 1, 1},
        {"opaque stage with the bit", old(1, 0, false, false, true, true, stage(14, true, 100, true)), false,
         Blend::Opaque, 2, 100, true, false, 0, 0, 1, 1},
        {"stage without alpha test", old(2, 0, false, false, true, true, stage(14)), false, Blend::Opaque, 0, 0, false,
         false, 0, 0, 1, 1},
        {"z-fill stage", old(1, 0, false, false, false, false, stage(14, false, 0, true, true)), false, Blend::Opaque,
         0, 0, true, true, 0, 0, 1, 1},
        {"imported opaque", imported(), false, Blend::Opaque, 1, 192, true, false, 0, 3, 1, 1},
        {"imported transparent", imported(), true, Blend::Alpha, 0, 192, false, false, 256, 3, 1, 1},
    };
    // Every stage code: its blend, lightmaps with their bit.
    const std::pair<std::uint8_t, Blend> codes[] = {
        {1, Blend::Opaque},     {14, Blend::Opaque},    {7, Blend::Additive}, {8, Blend::Additive},
        {12, Blend::Additive},  {13, Blend::Additive},  {19, Blend::DepthOnly}, {20, Blend::Lightmap},
        {21, Blend::Lightmap},  {2, Blend::Alpha},      {3, Blend::Alpha},    {4, Blend::Alpha},
        {5, Blend::Alpha},      {6, Blend::Alpha},      {9, Blend::Alpha},    {10, Blend::Alpha},
        {11, Blend::Alpha},     {15, Blend::Alpha},     {16, Blend::Alpha},   {17, Blend::Alpha},
        {18, Blend::Alpha},     {0, Blend::Alpha},      {22, Blend::Alpha},   {255, Blend::Alpha},
    };
    for (auto [code, blend] : codes) {
        // The stage has no alpha test, so test and reference both become 0 in place of the old
        // path's 192, while layer 7 survives from the old flags.
        rows.push_back({"stage code", old(1, 7, false, false, false, true, stage(code)), false, blend, 0, 0, false,
                        false, 7, 0, 1, blend == Blend::Lightmap ? 5u : 1u});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Stage codes are bytes, so -1 can stand for no stage; the cast to int prints a number
        // instead of a character.
        SCOPED_TRACE(row.material.render ? int{row.material.render->blend} : -1);
        const MaterialDecision d = decide_material(row.material, row.texture_alpha);
        EXPECT_EQ(d.blend, row.blend);
        EXPECT_EQ(d.uniform.flags[1], row.alpha_test);
        EXPECT_EQ(d.uniform.flags[2], row.alpha_ref);
        EXPECT_EQ(d.depth_write, row.depth_write);
        EXPECT_EQ(d.depth_prepass, row.prepass);
        EXPECT_EQ(d.layer, row.layer);
        EXPECT_EQ(d.sampler, row.sampler);
        EXPECT_EQ(d.uniform.flags[0], row.own_texture);
        EXPECT_EQ(d.uniform.flags[3], row.bits);
    }
}

TEST(MaterialDecision, NoTextureDrawsWhiteAndTheFallbackIsOpaque) {
    Material none = old(1, 0, false, false, false, true);
    // `old` sets no image, so clearing the name leaves the material with no texture of its own.
    none.texture.reset();
    EXPECT_EQ(decide_material(none, false).uniform.flags[0], 0u);
    const MaterialDecision f = fallback_material();
    EXPECT_EQ(f.uniform.flags, (std::array<std::uint32_t, 4>{0, 1, 192, 1}));
    EXPECT_EQ(f.sampler, 3u);
    EXPECT_EQ(f.blend, Blend::Opaque);
    EXPECT_TRUE(f.depth_write);
    EXPECT_FALSE(f.depth_prepass);
    EXPECT_EQ(f.layer, 0);
    // Texture matrix rows start as the identity, laid out as the shader reads them.
    const auto bytes = f.uniform.bytes();
    // `uv_u` starts at byte 16 and `uv_v` at byte 32, so the second value of `uv_v` is at 36. Byte
    // 12 is the low byte of the fourth flag on a little-endian machine, which holds the lit bit.
    float uv_u0 = 0, uv_v1 = 0;
    std::memcpy(&uv_u0, bytes.data() + 16, 4);
    std::memcpy(&uv_v1, bytes.data() + 36, 4);
    EXPECT_EQ(uv_u0, 1.0f);
    EXPECT_EQ(uv_v1, 1.0f);
    EXPECT_EQ(bytes[12], 1);
}

TEST(TextureUpload, Bc7OnlyForLargeWholeBlockPicturesAndLevelsAreBlockRounded) {
    const Compression on{true, std::nullopt};
    EXPECT_TRUE(compresses(true, on, 256, 256));
    EXPECT_FALSE(compresses(true, on, 255, 256));
    // Both sides are whole blocks of 4, so the size alone, 16,384 pixels, rules this one out; 256
    // x 256 is 65,536.
    EXPECT_FALSE(compresses(true, on, 128, 128));
    EXPECT_FALSE(compresses(false, on, 256, 256));
    EXPECT_FALSE(compresses(true, Compression{}, 256, 256));
    // Only 4 pixels high yet accepted, so the pixel count matters and not the length of each side.
    EXPECT_TRUE(compresses(true, on, 65536, 4));  // 262,144 pixels

    // Level 7 of a 256 x 256 picture is 2 x 2: one block, copied as 4 x 4.
    const Bc7LevelCopy two = bc7_level_copy(256, 256, 7);
    // A BC7 block covers 4 x 4 pixels in 16 bytes, so a single block makes a 16-byte row.
    EXPECT_EQ(two.bytes_per_row, 16u);
    EXPECT_EQ(two.rows, 1u);
    EXPECT_EQ(two.size.width, 4u);
    EXPECT_EQ(two.size.height, 4u);
    const Bc7LevelCopy top = bc7_level_copy(256, 260, 0);
    // 256 / 4 = 64 blocks across and 260 / 4 = 65 block rows. `rows` counts blocks while `size`
    // counts pixels, and 260 needs no rounding.
    EXPECT_EQ(top.bytes_per_row, 64u * 16);
    EXPECT_EQ(top.rows, 65u);
    EXPECT_EQ(top.size.height, 260u);
}

}  // namespace
}  // namespace zvk_render
