/*
 * Draws textured squares into a 4 x 2 target and checks the bytes read back for colour scaling,
 * depth, draw order, rectangles and wrapping. The fixture clears colour and depth once per test,
 * and its draw helper adds to what earlier calls left, so a first draw can set up the depth that a
 * second one probes. A texture is uploaded under an id before the quads that should show it. The
 * last test instead renders a model into an offscreen scene and draws squares over that scene's
 * colour and depth.
 */
#include "zvk_render/effects.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "testing/model_builder.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_render/offscreen.hpp"
#include "zvk_render/overlay.hpp"

namespace zvk_render::testing {
namespace {

using effects::EffectQuad;

// A square at depth z facing the camera, covering x in [x0, x1] and y in
// [-10, 10].
EffectQuad square(float z, std::uint64_t texture, std::array<float, 4> colour, bool depth_write = false,
                  float x0 = -10, float x1 = 10) {
    EffectQuad q;
    // Corners go along the y = 10 row first, then the y = -10 row, each from x0 to x1, so u grows
    // with x and v grows as y falls.
    q.corners = {{{{x0, 10, z}, {0, 0}, colour}, {{x1, 10, z}, {1, 0}, colour}, {{x0, -10, z}, {0, 1}, colour},
                  {{x1, -10, z}, {1, 1}, colour}}};
    q.texture = texture;
    q.blend = 0;
    q.depth_write = depth_write;
    return q;
}

class EffectsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone, so it is tested
        // here before the device is used.
        if (HasFatalFailure()) return;
        effects = effects::Effects::create(device, gpu::TextureFormat::Rgba8Unorm);
        target = overlay::OverlayTarget::create(device, 4, 2);
        depth = depth_view(device, 4, 2);
        // The eye sits at z -5 and looks towards +z, so a larger z is farther: a square at 0 is 5
        // away and one at 2 is 7 away.
        camera.eye = {0, 0, -5};
        camera.target = {0, 0, 0};
        // Colour black, depth 1.
        gpu::CommandEncoder encoder = device.create_command_encoder("clear");
        gpu::RenderPassDescriptor d;
        d.color_attachments.push_back({target.view, gpu::LoadOp::Clear, gpu::StoreOp::Store, {0, 0, 0, 1}});
        d.depth_stencil_attachment =
            gpu::RenderPassDepthStencilAttachment{depth, gpu::LoadOp::Clear, gpu::StoreOp::Store, 1.0f, false};
        // A pass without draws is enough, as the clears happen when it begins and Store keeps them
        // for the draws that follow.
        encoder.begin_render_pass(d).end();
        queue.submit(encoder.finish());
    }
    void TearDown() override {
        // The members holding GPU objects would otherwise live until the fixture's destructor,
        // after the base TearDown has run.
        effects.reset();
        target = {};
        depth = {};
        RenderTest::TearDown();
    }

    // Draws over the current contents without clearing them and gives the whole target as RGBA
    // bytes, whatever the rectangle. The rectangle is x, y, width, height. A failed read is
    // recorded as a test failure and gives an empty vector.
    std::vector<std::uint8_t> draw(const std::vector<EffectQuad>& quads, std::array<std::uint32_t, 4> rect = {0, 0, 4, 2}) {
        effects->draw_rect(gpu, target.view, depth, rect, camera, quads);
        auto bytes = target.read_rgba(gpu);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }

    std::optional<effects::Effects> effects;
    overlay::OverlayTarget target;
    gpu::TextureView depth;
    Camera camera;
};

void expect_near(const std::uint8_t* got, std::array<double, 4> want, const std::string& what) {
    for (int c = 0; c < 4; ++c) {
        // Wanted channels are fractions of 255, so 0.8 means 204. The bound lets a byte be one
        // step off through rounding, with a little slack for the double arithmetic.
        EXPECT_LE(std::abs(got[c] - want[c] * 255.0), 1.01) << what << " channel " << c << ": " << int{got[c]};
    }
}

TEST_F(EffectsTest, ColourIsNotDoubled) {
    effects->upload(gpu, 1, 1, 1, {{204, 153, 102, 255}});
    expect_near(draw({square(0, 1, {1, 1, 1, 1})}).data(), {0.8, 0.6, 0.4, 1}, "colour 1");
    // Colour 2 takes the texel's 0.8, 0.6 and 0.4 to 1.6, 1.2 and 0.8, and the first two stop at
    // 1. The earlier square wrote no depth, so this one at the same z covers it.
    expect_near(draw({square(0, 1, {2, 2, 2, 1})}).data(), {1, 1, 0.8, 1}, "colour 2");
}

TEST_F(EffectsTest, DiscardedFragmentLeavesDepth) {
    // Alpha 0 makes the fragments drop out, so the square must leave no depth even though it asks
    // to write it.
    effects->upload(gpu, 1, 1, 1, {{255, 255, 255, 0}});
    effects->upload(gpu, 2, 1, 1, {{0, 255, 0, 255}});
    draw({square(0, 1, {1, 1, 1, 1}, true)});
    // Farther than the discarded square: drawn only if depth is still 1.
    expect_near(draw({square(2, 2, {1, 1, 1, 1})}).data(), {0, 1, 0, 1}, "behind the discarded square");
}

TEST_F(EffectsTest, DepthHidesWhatIsBehind) {
    effects->upload(gpu, 1, 1, 1, {{255, 0, 0, 255}});
    effects->upload(gpu, 2, 1, 1, {{0, 255, 0, 255}});
    // The opaque near square stores its depth, so the second draw at z 2 fails the depth test and
    // the red from this draw stays.
    draw({square(0, 1, {1, 1, 1, 1}, true)});
    expect_near(draw({square(2, 2, {1, 1, 1, 1})}).data(), {1, 0, 0, 1}, "far square hidden");
}

TEST_F(EffectsTest, DepthWritersDrawFirst) {
    effects->upload(gpu, 1, 1, 1, {{255, 0, 0, 255}});
    effects->upload(gpu, 2, 1, 1, {{0, 255, 0, 255}});
    // Given in this order the far square would cover the near one; the far
    // one writes depth, so it goes first and the near one lands over it.
    expect_near(draw({square(0, 1, {1, 1, 1, 1}), square(2, 2, {1, 1, 1, 1}, true)}).data(), {1, 0, 0, 1},
                "near over far");
}

TEST_F(EffectsTest, UnknownTexturesAndRectsLeaveBytes) {
    effects->upload(gpu, 1, 1, 1, {{255, 255, 255, 255}});
    // An empty list draws nothing, which gives the cleared bytes to compare with. Texture 7 below
    // was never uploaded.
    const std::vector<std::uint8_t> before = draw({});
    EXPECT_EQ(draw({square(0, 7, {1, 1, 1, 1})}), before);
    const std::vector<std::uint8_t> right = draw({square(0, 1, {1, 1, 1, 1})}, {2, 0, 2, 2});
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            // Four bytes a pixel and four pixels a row: x 2, y 1 has its red at byte 24. The
            // columns left of the rectangle keep the cleared 0.
            EXPECT_EQ(right[(y * 4 + x) * 4], x < 2 ? 0 : 255) << x << ", " << y;
        }
    }
}

TEST_F(EffectsTest, RepeatWrapsCoordinates) {
    // Left texel red, right green; u from 0 to 2 across the target.
    effects->upload(gpu, 1, 2, 1, {{255, 0, 0, 255, 0, 255, 0, 255}});
    EffectQuad q = square(0, 1, {1, 1, 1, 1}, false, -20, 20);
    // Past u = 1 clamping stays on the green edge texel while repeating starts again at red. The
    // two draws share their geometry and differ in the repeat switch alone.
    for (auto& c : q.corners) c.uv[0] *= 2;
    const std::vector<std::uint8_t> clamped = draw({q});
    q.repeat = true;
    const std::vector<std::uint8_t> repeated = draw({q});
    EXPECT_NE(clamped, repeated);
}

TEST_F(EffectsTest, ModelInFrontHidesTheQuad) {
    namespace models = zvk_testing::models;
    zvk_testing::TempDir dir;
    auto data = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(data) << data.error().text();
    Renderer& r = make_renderer();
    auto image = std::make_shared<zvk_assets::texture::Texture>(models::solid("blue", 1, 1, {0, 0, 255, 255}));
    auto model = r.upload_model(gpu, *data,
                                models::model("wall", {models::imported_material("wall", image)},
                                              {models::quad(-10, -10, 10, 10, 0)}));
    ASSERT_TRUE(model) << model.error();
    // Without lighting the wall shows its own blue, which is expected at the full 255 below.
    r.set_lit(gpu, *model, false);
    const Offscreen scene = Offscreen::create(device, 4, 2);
    const GpuModel* list[] = {&*model};
    scene.render(gpu, r, camera, list);
    const auto before = scene.read_rgba(gpu);
    ASSERT_TRUE(before);
    // The fixture's effects are made for Rgba8Unorm, while this scene needs the sRGB format, so a
    // second set is made and given its own texture.
    effects::Effects e = effects::Effects::create(device, gpu::TextureFormat::Rgba8UnormSrgb);
    e.upload(gpu, 1, 1, 1, {{255, 0, 0, 255}});
    e.draw(gpu, scene.colour_view, scene.depth_view, 4, 2, camera, std::vector<EffectQuad>{square(2, 1, {1, 1, 1, 1})});
    const auto behind = scene.read_rgba(gpu);
    ASSERT_TRUE(behind);
    EXPECT_EQ(*behind, *before);
    // Proves that the wall was drawn, so the equality above does not merely compare two pictures
    // without it.
    EXPECT_EQ((*before)[2], 255);
    e.draw(gpu, scene.colour_view, scene.depth_view, 4, 2, camera, std::vector<EffectQuad>{square(-1, 1, {1, 1, 1, 1})});
    const auto in_front = scene.read_rgba(gpu);
    ASSERT_TRUE(in_front);
    EXPECT_EQ((*in_front)[0], 255);
}

}  // namespace
}  // namespace zvk_render::testing
