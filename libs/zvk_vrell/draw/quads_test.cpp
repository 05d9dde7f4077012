/*
 * Checks the packing, wipe sampling and quad building against values worked out by hand. Small
 * helpers split a vertex's packed coordinate and colour into parts, so that a failure names the
 * half that differs. The text cases use a small font that is written to bytes and parsed back, so
 * its metrics reach the quads through the real parser. Positions are read by corner index, where 2
 * is the top-left and 1 the bottom-right of an unrotated quad.
 */
#include "zvk_vrell/draw/quads.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "testing/ffn_writer.hpp"
#include "zvk_formats/ffn.hpp"

namespace {

using namespace zvk_vrell::draw;

std::uint32_t u_of(const Vertex& v) { return v.uv & 0xFFFF; }
std::uint32_t v_of(const Vertex& v) { return v.uv >> 16; }
std::uint32_t alpha_of(const Vertex& v) { return v.colour >> 24; }

zvk_formats::ffn::Ffn face() {
    auto font = zvk_formats::ffn::Ffn::parse(zvk_testing::ffn::write(zvk_testing::ffn::face()));
    EXPECT_TRUE(font);
    return *font;
}

// Each char becomes one 16-bit unit, which suits the plain ASCII used here.
std::vector<std::uint16_t> units(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(DrawQuads, PackColour) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(pack_colour({1, 1, 1, 1}), 0xFF808080u);
    // 0.5 and 0.25 give 64 and 32 (0x40 and 0x20), and alpha doubles its 64 to 0x80.
    EXPECT_EQ(pack_colour({0.5f, 0.25f, 0, 0.5f}), 0x80402000u);
    EXPECT_EQ(pack_colour({2.0f, -0.1f, inf, 2.0f}), 0xFFFF0000u);
    EXPECT_EQ(pack_colour({std::nanf(""), 0, 0, -inf}), 0u);
    EXPECT_EQ(pack_colour({1e30f, 0, 0, 0}), 0u);  // too large for 32 bits
}

TEST(DrawQuads, WipeAlphaSamplesBetweenColumns) {
    zvk_vrell::wipe::Mask full;
    full.fill(255);
    // In a uniform mask every blend is between equal cells, so exact equality holds even for
    // positions off the mask and NaN.
    for (float x : {0.0f, 0.4f, 1.0f, -3.0f, 9.0f, std::nanf("")}) EXPECT_EQ(wipe_alpha(full, x, 0.5f), 255.0f / 256.0f);
    zvk_vrell::wipe::Mask edge{};
    for (int r = 0; r < 32; ++r) edge[32 * r + 1] = 255;
    // x = 0 falls halfway between column 0, which is clear, and column 1, which is set.
    EXPECT_FLOAT_EQ(wipe_alpha(edge, 0.0f, 0.3f), 0.5f * 255.0f / 256.0f);
}

TEST(DrawQuads, SpriteCornersAndTextureCoordinates) {
    Sprite s;
    s.pos = {10, 20, 3, 0};
    s.size = {64, 32};
    s.colour = {1, 1, 1, 1};
    // This size gives insets of 2048 / 64 = 32 across and 2048 / 32 = 64 down; the depth of 3 is
    // clamped to 1.
    const Quad q = sprite_quad(s, 64 | (32u << 16), std::nullopt);
    EXPECT_EQ(q[0].pos, (F3{10, 52, 1}));
    EXPECT_EQ(q[3].pos, (F3{74, 20, 1}));
    EXPECT_EQ(u_of(q[0]), 32u);
    EXPECT_EQ(u_of(q[1]), 4064u);
    EXPECT_EQ(v_of(q[2]), 64u);
    EXPECT_EQ(v_of(q[0]), 4032u);
    s.u = 0x1100;  // only the low 12 bits
    EXPECT_EQ(u_of(sprite_quad(s, 64 | (32u << 16), std::nullopt)[0]), 0x100u + 32);
    // With no known size there is no inset, so the masked offset comes through unchanged.
    EXPECT_EQ(u_of(sprite_quad(s, 0, std::nullopt)[0]), 0x100u);

    Sprite up;
    up.flags = kUpright;
    up.tilt = {0, 1};
    up.size = {100, 100};
    up.pos = {256, 256, 0, 0};
    const Quad u = sprite_quad(up, 0, std::nullopt);
    // Comparing extremes keeps the check independent of which corner comes first.
    float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
    for (const Vertex& v : u) {
        lo_x = std::min(lo_x, v.pos[0]), hi_x = std::max(hi_x, v.pos[0]);
        lo_y = std::min(lo_y, v.pos[1]), hi_y = std::max(hi_y, v.pos[1]);
    }
    // 256 - 0.375 * 100 = 218.5; the heights are not squeezed and reach 50 either way.
    EXPECT_EQ(lo_x, 218.5f);
    EXPECT_EQ(hi_x, 293.5f);
    EXPECT_EQ(lo_y, 206.0f);
    EXPECT_EQ(hi_y, 306.0f);

    Sprite turn;
    turn.pos = {100, 100, 0, 0};
    turn.size = {40, 20};
    turn.angle = std::numbers::pi_v<float> / 2;
    const Quad t = sprite_quad(turn, 0, std::nullopt);
    EXPECT_NEAR(t[3].pos[0], 100.0f, 1e-4);  // top-right (x + w, y) turns to (x, y + w)
    EXPECT_NEAR(t[3].pos[1], 140.0f, 1e-4);
}

TEST(DrawQuads, WipeFadesOnlyFlaggedSpritesOfItsLayer) {
    zvk_vrell::wipe::Mask half;
    // 128 / 256 halves the alpha to 0.5, which packs to 64 and doubles to 128.
    half.fill(128);
    Sprite s;
    s.size = {10, 10};
    s.colour = {1, 1, 1, 1};
    s.layer = 5;
    const WipeRef wipe = std::pair{&half, 5u};
    EXPECT_EQ(alpha_of(sprite_quad(s, 0, wipe)[0]), 255u);
    s.flags = kWiped;
    EXPECT_EQ(alpha_of(sprite_quad(s, 0, wipe)[0]), 128u);
    s.layer = 6;
    EXPECT_EQ(alpha_of(sprite_quad(s, 0, wipe)[0]), 255u);
}

TEST(DrawQuads, TextRunsDrawGlyphsOfTheirPart) {
    const auto font = face();
    TextRun run;
    run.pos = {10.7f, 20.2f, 0, 0};
    run.colour = {1, 1, 1, 1};
    const auto text = units("@1 @\n2?Q");
    run.count = static_cast<std::uint16_t>(text.size());
    const auto quads = text_quads(run, text, font, 64 | (32u << 16));
    // "@", "1", "2", "?" and "Q"; the second "@" is a space and "\n" moves down.
    ASSERT_EQ(quads.size(), 5u);
    // The pen starts at the truncated position, so 10.7 and 20.2 become 10 and 20.
    EXPECT_EQ(quads[0][2].pos, (F3{10, 20, -1}));
    // The glyph is 3 by 5, and half a unit is added to each extent.
    EXPECT_EQ(quads[0][1].pos, (F3{13.5f, 25.5f, -1}));
    EXPECT_EQ(quads[1][2].pos[0], 14.0f);
    // The line break returns x to the run's start and adds the line height of 6.
    EXPECT_EQ(quads[2][2].pos, (F3{10, 26, -1}));
    EXPECT_EQ(quads[0][0].colour, 0xFF808080u);
    // "@" sits at cell 21 of the face: texel (20, 6); "1" at cell 10, texel (40, 0).
    EXPECT_EQ(u_of(quads[0][2]), (20u * 4096 - 2048) / 64);
    EXPECT_EQ(u_of(quads[0][3]), (23u * 4096 + 2048) / 64);
    EXPECT_EQ(v_of(quads[0][2]), (6u * 4096 - 2048) / 32);
    EXPECT_EQ(v_of(quads[0][0]), (11u * 4096 + 2048) / 32);
    // A cell at y = 0 starts half a texel above the texture: -2048 / 32 = -64.
    EXPECT_EQ(v_of(quads[1][2]), 0xFFC0u);  // -64 in 16 bits

    // "V" then "A" closes up by the kerning; a missing glyph neither draws nor moves.
    const auto kerned = units("VA");
    run.count = 2;
    const auto va = text_quads(run, kerned, font, 64 | (32u << 16));
    ASSERT_EQ(va.size(), 2u);
    // Start 10, plus the advance of 4 for "V", less 1 for the pair.
    EXPECT_EQ(va[1][2].pos[0], 10.0f + 4 - 1);
    const auto gap = units("1x2");
    run.count = 3;
    const auto missing = text_quads(run, gap, font, 64 | (32u << 16));
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[1][2].pos[0], 14.0f);

    run.count = 0;
    EXPECT_TRUE(text_quads(run, text, font, 0).empty());
}

TEST(DrawQuads, TextRunsStopAtTheTextsEnd) {
    const auto font = face();
    TextRun run;
    run.first = 2;
    run.count = 10;
    const auto text = units("1234");
    // Only units 2 and 3 are left, although the run asks for ten.
    EXPECT_EQ(text_quads(run, text, font, 0).size(), 2u);
    run.first = 4;
    EXPECT_TRUE(text_quads(run, text, font, 0).empty());
    run.first = 0;
    run.count = 2;
    run.pos = {std::numeric_limits<float>::infinity(), std::nanf(""), 0, 0};
    const auto far = text_quads(run, text, font, 0);
    ASSERT_EQ(far.size(), 2u);
    // Infinity does not fit 32 bits, so the pen starts at the most negative value instead.
    EXPECT_EQ(far[0][2].pos[0], -2147483648.0f);
}
