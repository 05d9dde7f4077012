/*
 * Draws overlay quads on a GPU device into small off-screen targets and compares the bytes read
 * back with values worked out by hand or with a second draw. A test uploads textures under numeric
 * ids, builds quads with rect and passes them to the fixture's draw, which runs the overlay on a
 * new target and returns its pixels as RGBA bytes. Tests that need what an earlier draw left
 * behind keep a target of their own. Textures and the span belong to the overlay and last from one
 * draw to the next within a test.
 */
#include "zvk_render/overlay.hpp"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "testing/render_fixture.hpp"

namespace zvk_render::testing {
namespace {

using overlay::OverlayQuad;
using overlay::OverlayTarget;

using Colour = std::array<float, 4>;

// Corners go left to right along the y0 edge, then along the y1 edge, with texture coordinates
// from 0 to 1 over the quad whatever its size. Positions are in units of the overlay's span, not
// pixels. The default colour of 0.5 leaves a texel's colour as it is, because the overlay doubles
// it: 0.8 * 0.5 * 2 = 0.8.
OverlayQuad rect(float x0, float y0, float x1, float y1, std::uint64_t texture, std::uint8_t blend,
                 Colour colour = {0.5f, 0.5f, 0.5f, 1.0f}, std::uint32_t key = 0) {
    OverlayQuad q;
    q.corners = {{{{x0, y0}, {0, 0}, colour}, {{x1, y0}, {1, 0}, colour}, {{x0, y1}, {0, 1}, colour},
                  {{x1, y1}, {1, 1}, colour}}};
    q.texture = texture;
    q.key = key;
    q.blend = blend;
    return q;
}

class OverlayTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // checked for here before the device is used.
        if (HasFatalFailure()) return;
        overlay = overlay::Overlay::create(device, gpu::TextureFormat::Rgba8Unorm);
    }
    void TearDown() override {
        // The overlay was made from the base fixture's device, so it goes before the base is torn
        // down.
        overlay.reset();
        RenderTest::TearDown();
    }

    // A new target for each call keeps one draw's pixels out of the next. The default clear is
    // opaque black; nullopt asks for no clear. A failed read is reported as a test failure and
    // gives an empty vector, so a caller that indexes far into the bytes checks the size first.
    std::vector<std::uint8_t> draw(std::uint32_t w, std::uint32_t h, const std::vector<OverlayQuad>& quads,
                                   std::optional<std::array<double, 4>> clear = std::array<double, 4>{0, 0, 0, 1}) {
        const OverlayTarget target = OverlayTarget::create(device, w, h);
        overlay->draw(gpu, target.view, clear, quads);
        auto bytes = target.read_rgba(gpu);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }

    std::optional<overlay::Overlay> overlay;
};

// Compares one RGBA pixel with values from 0 to 1. The limit of 1.01 allows one step of 255 either
// way for rounding: 0.5 is 127.5, which may be stored as 127 or 128.
void expect_near(const std::uint8_t* got, std::array<double, 4> want, const std::string& what) {
    for (int c = 0; c < 4; ++c) {
        EXPECT_LE(std::abs(got[c] - want[c] * 255.0), 1.01) << what << " channel " << c << ": " << int{got[c]};
    }
}

// The texel is 0.8, 0.6, 0.4. A quad colour of 1 doubles that to 1.6, 1.2 and 0.8, and the first
// two stop at 1. Alpha is multiplied without doubling, so 0.5 stays 0.5. The last case also shows
// that blend entry 0 stores the colour unscaled by alpha, as 0.8 over black would otherwise come
// out as 0.4.
TEST_F(OverlayTest, ColourIsDoubledAlphaIsNot) {
    overlay->upload(gpu, 1, 1, 1, std::vector<std::uint8_t>{204, 153, 102, 255});
    auto half = draw(2, 2, {rect(0, 0, 512, 512, 1, 0)});
    expect_near(half.data(), {0.8, 0.6, 0.4, 1}, "colour 0.5");
    auto full = draw(2, 2, {rect(0, 0, 512, 512, 1, 0, {1, 1, 1, 1})});
    expect_near(full.data(), {1, 1, 0.8, 1}, "colour 1");
    auto faint = draw(2, 2, {rect(0, 0, 512, 512, 1, 0, {0.5f, 0.5f, 0.5f, 0.5f})});
    expect_near(faint.data(), {0.8, 0.6, 0.4, 0.5}, "alpha 0.5");
}

// The expected multiplier of a blend code for channel c, with s the source and d the destination.
// For channel 3 the colour codes 3, 4, 9 and 10 read alpha. Codes without a case, such as 0, count
// as 1, which matches what blend_factor gives for 0 and 11.
double factor(std::uint8_t code, const std::array<double, 4>& s, const std::array<double, 4>& d, int c) {
    switch (code) {
        case 1: return 0;
        case 3: return s[c];
        case 4: return 1 - s[c];
        case 5: return s[3];
        case 6: return 1 - s[3];
        case 7: return d[3];
        case 8: return 1 - d[3];
        case 9: return d[c];
        case 10: return 1 - d[c];
        default: return 1;
    }
}

// Each of the list's entries over a known destination, one column each,
// against the same sum worked out here.
TEST_F(OverlayTest, EveryBlendEntryMatchesItsFactors) {
    const std::array<std::uint8_t, 4> texel{204, 153, 102, 153};
    const std::array<std::uint8_t, 4> dest{51, 102, 153, 128};
    overlay->upload(gpu, 1, 1, 1, texel);
    // A span of 23 by 1 makes each quad one unit wide, which is 8 pixels in the target below.
    overlay->set_span(gpu, {0, 0, 23, 1});
    std::vector<OverlayQuad> quads;
    for (std::uint8_t i = 0; i < 22; ++i) quads.push_back(rect(i, 0, i + 1.0f, 1, 1, i));
    // The last column asks for an entry past the end of the list, to see on the GPU that it draws
    // like the one blend_index falls back to.
    quads.push_back(rect(22, 0, 23, 1, 1, 99));
    const std::array<double, 4> d{dest[0] / 255.0, dest[1] / 255.0, dest[2] / 255.0, dest[3] / 255.0};
    const std::uint32_t cell = 8;
    auto bytes = draw(23 * cell, cell, quads, d);
    // Stops the test before the loop indexes the bytes if the read back failed: 23 * 8 * 8 * 4 =
    // 5888 are needed.
    ASSERT_EQ(bytes.size(), 23u * cell * cell * 4);
    const std::array<double, 4> s{texel[0] / 255.0, texel[1] / 255.0, texel[2] / 255.0, texel[3] / 255.0};
    for (std::size_t i = 0; i < 23; ++i) {
        const overlay::Blend& b = overlay::blends[overlay::blend_index(static_cast<std::uint8_t>(i < 22 ? i : 99))];
        std::array<double, 4> want{};
        for (int c = 0; c < 4; ++c) {
            // With blending off the source is stored as it is. Operation 1 takes the source term
            // from the destination term, anything else adds them, and the clamp follows the
            // target's range of 0 to 1. With codes 5 and 6 added, red is 0.8 * 0.6 + 0.2 * 0.4 =
            // 0.56.
            double v = s[c];
            if (b.enabled == 1) {
                const double src = s[c] * factor(b.src, s, d, c);
                const double dst = d[c] * factor(b.dst, s, d, c);
                v = std::clamp(b.op == 1 ? dst - src : src + dst, 0.0, 1.0);
            }
            // A channel whose mask bit is clear keeps the destination's value, whatever the blend
            // gave.
            want[c] = (b.mask >> c) & 1 ? v : d[c];
        }
        // Reads the middle pixel of the column's cell, clear of its neighbours. For column 0 that
        // is row 4, pixel 4, at byte (4 * 184 + 4) * 4 = 2960.
        expect_near(&bytes[(cell / 2 * 23 * cell + i * cell + cell / 2) * 4], want, "blend " + std::to_string(i));
    }
    if (auto fault = match_golden("overlay_blends", 23 * cell, cell, bytes)) ADD_FAILURE() << *fault;
}

TEST_F(OverlayTest, SpanStretchesOverTheTarget) {
    overlay->upload(gpu, 1, 1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    overlay->set_span(gpu, {0, 0, 512, 448});
    // Setting the same span a second time has to leave it in force.
    overlay->set_span(gpu, {0, 0, 512, 448});
    // The quad covers 224 of 448 units, so it fills rows 0 to 3 of the 8. A row is 4 pixels of 4
    // bytes, hence y * 16 for its first red byte.
    auto bytes = draw(4, 8, {rect(0, 0, 512, 224, 1, 0)});
    for (std::uint32_t y = 0; y < 8; ++y) {
        EXPECT_EQ(bytes[y * 16], y < 4 ? 255 : 0) << "row " << y;
    }
}

TEST_F(OverlayTest, EmptyDrawClearsOnlyWhenAsked) {
    // Both draws go to this one target, since the second has to show that it left the first one's
    // pixels alone.
    const OverlayTarget target = OverlayTarget::create(device, 3, 2);
    overlay->draw(gpu, target.view, std::array<double, 4>{0, 1, 0, 1}, {});
    auto cleared = target.read_rgba(gpu);
    ASSERT_TRUE(cleared);
    expect_near(cleared->data(), {0, 1, 0, 1}, "cleared");
    overlay->upload(gpu, 5, 1, 1, std::vector<std::uint8_t>{255, 0, 0, 255});
    overlay->forget(5);
    EXPECT_FALSE(overlay->has_texture(5));
    // Forgetting an id that was not uploaded is allowed and does nothing here.
    overlay->forget(6);
    // The only quad names a forgotten texture, so nothing is left to draw, and without a clear
    // colour the green must stay.
    overlay->draw(gpu, target.view, std::nullopt, std::vector<OverlayQuad>{rect(0, 0, 512, 512, 5, 0)});
    auto kept = target.read_rgba(gpu);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, *cleared);
}

TEST_F(OverlayTest, ForgottenTextureSkippedNeighboursDrawn) {
    overlay->upload(gpu, 1, 1, 1, std::vector<std::uint8_t>{255, 0, 0, 255});
    overlay->upload(gpu, 2, 1, 1, std::vector<std::uint8_t>{0, 255, 0, 255});
    overlay->forget(2);
    // Edges at 171 and 342 split 512 units into thirds, one for each pixel. The middle one must
    // show the black clear, and the quad after the gap must still be drawn.
    auto bytes = draw(3, 1, {rect(0, 0, 171, 512, 1, 0), rect(171, 0, 342, 512, 2, 0), rect(342, 0, 512, 512, 1, 0)});
    expect_near(&bytes[0], {1, 0, 0, 1}, "left");
    expect_near(&bytes[4], {0, 0, 0, 1}, "skipped");
    expect_near(&bytes[8], {1, 0, 0, 1}, "right");
}

TEST_F(OverlayTest, LaterKeysDrawOver) {
    overlay->upload(gpu, 1, 1, 1, std::vector<std::uint8_t>{255, 0, 0, 255});
    overlay->upload(gpu, 2, 1, 1, std::vector<std::uint8_t>{0, 255, 0, 255});
    // The list order is the reverse of the key order, so red on top can only come from sorting.
    // Entry 0 replaces what is below it, which leaves just the last quad drawn.
    auto bytes = draw(1, 1, {rect(0, 0, 512, 512, 1, 0, {0.5f, 0.5f, 0.5f, 1}, 9),
                             rect(0, 0, 512, 512, 2, 0, {0.5f, 0.5f, 0.5f, 1}, 3)});
    expect_near(&bytes[0], {1, 0, 0, 1}, "key 9 last");
}

TEST_F(OverlayTest, BgraUploadDrawsAsSwappedRgba) {
    // The four texels differ in each channel, alpha included, so a swap of the wrong bytes or a
    // texel out of place changes the picture.
    const std::vector<std::uint8_t> bgra{10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 255, 100, 110, 120, 0};
    std::vector<std::uint8_t> rgba = bgra;
    for (std::size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
    overlay->upload_bgra(gpu, 1, 2, 2, bgra);
    overlay->upload(gpu, 2, 2, 2, rgba);
    EXPECT_EQ(draw(2, 2, {rect(0, 0, 512, 512, 1, 0)}), draw(2, 2, {rect(0, 0, 512, 512, 2, 0)}));
}

// Pictures of several sizes, each drawn magnified and minified at places
// off the pixel grid (so that filtering reaches their edges), blended over
// one another: packed into a page or as textures of their own, the same
// bytes. The packed ones are drawn one page to a call, the forgotten one
// skipped, and a page whose pictures all went takes new ones.
TEST_F(OverlayTest, PackedPicturesDrawAsTexturesOfTheirOwn) {
    const std::array<std::array<std::uint32_t, 2>, 4> sizes{{{1, 1}, {7, 3}, {16, 16}, {5, 11}}};
    std::vector<std::vector<std::uint8_t>> pictures;
    std::uint32_t seed = 12345;
    for (const auto& [w, h] : sizes) {
        std::vector<std::uint8_t> p(std::size_t{w} * h * 4);
        // A fixed seed gives the same pictures on each run. The unsigned product wraps by
        // definition, and the top byte is used because the low bits of such a generator repeat
        // quickly.
        for (std::uint8_t& b : p) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        pictures.push_back(std::move(p));
    }
    // The same geometry for any set of ids starting at base. Each picture gets one quad of 97.1 by
    // 53.9 units and one of 3.7 by 1.75, to cover both magnifying and minifying.
    const auto quads = [&](std::uint64_t base) {
        std::vector<OverlayQuad> out;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const float x = 13.3f + 61.7f * static_cast<float>(i), y = 9.6f + 37.1f * static_cast<float>(i);
            out.push_back(rect(x, y, x + 97.1f, y + 53.9f, base + i, 2, {0.6f, 0.4f, 0.5f, 0.9f}));
            out.push_back(rect(x + 40.2f, y + 150.45f, x + 43.9f, y + 152.2f, base + i, 2));
        }
        out.push_back(rect(400, 400, 500, 500, base + 9, 2));
        return out;
    };
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        overlay->upload(gpu, 1 + i, sizes[i][0], sizes[i][1], pictures[i]);
        overlay->upload_packed(gpu, 101 + i, sizes[i][0], sizes[i][1], pictures[i]);
    }
    overlay->upload_packed(gpu, 109, 1, 1, std::vector<std::uint8_t>{255, 255, 255, 255});
    overlay->forget(109);
    const auto own = draw(320, 240, quads(1));
    EXPECT_EQ(draw(320, 240, quads(101)), own);
    ASSERT_EQ(overlay->pages.size(), 1u);
    const auto packed = quads(101);
    // Runs the batching again with the overlay's own lookups, to see its result directly. The page
    // lookup uses at, which throws for an id that is not packed, so it relies on being asked only
    // about ids that passed the first test.
    const overlay::Batches b = overlay::batch(
        std::span<const OverlayQuad>(packed), [&](std::uint64_t id) { return overlay->has_texture(id); },
        [&](std::uint64_t id) { return overlay->packed.at(id).page; });
    EXPECT_EQ(b.runs.size(), 1u);
    // One of the nine quads has an id without a texture, so eight remain.
    EXPECT_EQ(b.order.size(), packed.size() - 1);

    for (std::size_t i = 0; i < sizes.size(); ++i) overlay->forget(101 + i);
    EXPECT_FALSE(overlay->has_texture(101));
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Inverting changes each byte, as no byte equals 255 minus itself, so old contents left in
        // the reused page would show.
        for (std::uint8_t& b : pictures[i]) b = static_cast<std::uint8_t>(255 - b);
        overlay->upload_packed(gpu, 201 + i, sizes[i][0], sizes[i][1], pictures[i]);
        overlay->upload(gpu, 1 + i, sizes[i][0], sizes[i][1], pictures[i]);
    }
    EXPECT_EQ(overlay->pages.size(), 1u);
    EXPECT_EQ(draw(320, 240, quads(201)), draw(320, 240, quads(1)));
}

TEST_F(OverlayTest, LevelsUpload) {
    // The two levels differ in alpha, 128 against 255. Drawn at its own size the picture must come
    // from the first, so an alpha of 255 would mean that the levels were mixed up.
    overlay->upload_levels(gpu, 1, 2, 2, {std::vector<std::uint8_t>(16, 128), {128, 128, 128, 255}});
    EXPECT_TRUE(overlay->has_texture(1));
    auto bytes = draw(2, 2, {rect(0, 0, 512, 512, 1, 0)});
    expect_near(bytes.data(), {128 / 255.0, 128 / 255.0, 128 / 255.0, 128 / 255.0}, "levels");
}

TEST_F(OverlayTest, TargetReadBackSizes) {
    // Rows of 4 and 260 bytes lie on either side of 256, the row alignment WebGPU asks of copies
    // from texture to buffer. The result must hold no padding: 65 * 4 * 2 = 520 bytes.
    for (std::uint32_t w : {1u, 65u}) {
        const OverlayTarget target = OverlayTarget::create(device, w, 2);
        auto bytes = target.read_rgba(gpu);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), std::size_t{w} * 4 * 2);
    }
}

}  // namespace
}  // namespace zvk_render::testing
