// The effects drawn by the renderer's effects pass on the software driver
// with validation on; pictures kept beside the tests as PNGs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "testing/fsh_writer.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_game/fx/fx.hpp"
#include "zvk_render/overlay.hpp"

namespace zvk_game::fx {
namespace {

// Side in pixels of the colour target, the depth view and the stored pictures. draw() hands the
// effects pass this one size for both attachments, so they have to be created with it too.
constexpr std::uint32_t kSize = 256;

// A 4 x 4 bank of one colour, given as RGBA.
std::vector<std::uint8_t> solid(std::array<std::uint8_t, 4> rgba) {
    // The channels are stored blue first, so red and blue swap places here: {255, 160, 32, 160}
    // goes in as 32, 160, 255, 160. White would look the same in either order.
    std::vector<std::uint8_t> bgra;
    for (int i = 0; i < 16; ++i) bgra.insert(bgra.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
    return zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, 4, 4, {bgra})}}});
}

class FxGpu : public zvk_render::testing::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // A fatal assertion in the base set-up returns from that function alone, so without this
        // check the lines below would go on with a device that may not exist.
        if (HasFatalFailure()) return;
        effects = zvk_render::effects::Effects::create(device, gpu::TextureFormat::Rgba8Unorm);
        target = zvk_render::overlay::OverlayTarget::create(device, kSize, kSize);
        depth = zvk_render::depth_view(device, kSize, kSize);
        // Looks along +x. The ring and flare squares lie in a plane of constant x, so this view
        // meets them head-on and they project to upright rectangles.
        camera.eye = {-10, 0, 0};
        camera.target = {0, 0, 0};
    }
    // What was made from the device is released before the base class tears down.
    void TearDown() override {
        effects.reset();
        target = {};
        depth = {};
        RenderTest::TearDown();
    }

    // Goal textures from a test stadium's first effect folder.
    Fx goal_fx(const zvk_testing::TempDir& dir) {
        auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
        EXPECT_TRUE(vfs) << vfs.error().text();
        Fx fx = Fx::load(*vfs, "sum_fe", "normal");
        // Has to run before the return, since the file system it reads from is local to this
        // function.
        fx.preload(gpu, *effects, *vfs);
        fx.goal_active = true;
        return fx;
    }

    // Clears colour to opaque black and depth to 1 in a pass of its own, then lets the effects
    // pass draw over that. A failed read-back is recorded as a test failure and gives an empty
    // vector.
    std::vector<std::uint8_t> draw(const std::vector<zvk_render::effects::EffectQuad>& quads) {
        gpu::CommandEncoder encoder = device.create_command_encoder("clear");
        gpu::RenderPassDescriptor d;
        d.color_attachments.push_back({target.view, gpu::LoadOp::Clear, gpu::StoreOp::Store, {0, 0, 0, 1}});
        d.depth_stencil_attachment =
            gpu::RenderPassDepthStencilAttachment{depth, gpu::LoadOp::Clear, gpu::StoreOp::Store, 1.0f, false};
        encoder.begin_render_pass(d).end();
        queue.submit(encoder.finish());
        effects->draw(gpu, target.view, depth, kSize, kSize, camera, quads);
        auto bytes = target.read_rgba(gpu);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }

    // Pixel bounds (x0, y0, x1, y1) of the points seen through the camera.
    std::array<float, 4> projected(const std::array<zvk_render::effects::EffectVertex, 4>& corners) const {
        const zvk_render::Mat4 m = camera.view_proj(1);
        // Starts inside out, so the first corner replaces all four bounds.
        std::array<float, 4> box{1e9f, 1e9f, -1e9f, -1e9f};
        for (const auto& c : corners) {
            const auto& p = c.position;
            // The matrix is column-major: m[12] to m[15] are the translation column, added once
            // because the point's fourth component is 1.
            const float x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
            const float y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
            const float w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
            // From clip space to pixels, with y turned over because rows count downwards: x / w of
            // 0 lands on 128, y / w of 1 on row 0.
            const float px = (x / w + 1) / 2 * kSize, py = (1 - y / w) / 2 * kSize;
            box = {std::min(box[0], px), std::min(box[1], py), std::max(box[2], px), std::max(box[3], py)};
        }
        return box;
    }

    std::optional<zvk_render::effects::Effects> effects;
    zvk_render::overlay::OverlayTarget target;
    gpu::TextureView depth;
    zvk_render::Camera camera;
};

TEST_F(FxGpu, GoalFlareLightsOnlyItsSquare) {
    zvk_testing::TempDir dir;
    dir.write("stadium/MatchCom/fx/Goal_flare.fsh", solid({255, 255, 255, 255}));
    Fx fx = goal_fx(dir);
    // The key is in lower case, and the id leaves a place for Goal_ring although this stadium has
    // no such file.
    ASSERT_EQ(fx.textures.at("goal_flare"), (std::uint64_t{1} << 61) + 1);  // after Goal_ring
    // The ring and the sphere are inside their time windows at this clock too, so the single quad
    // below shows that a missing texture drops an element. The flare's half size comes to 2.25.
    fx.clock = 0.35f;  // flare half size 3 x 1.5 x 0.35 / 0.7, alpha 1
    const auto quads = fx.quads(camera, {});
    ASSERT_EQ(quads.size(), 1u);  // ring and sphere have no texture
    const std::vector<std::uint8_t> rgba = draw(quads);
    ASSERT_EQ(rgba.size(), std::size_t{kSize} * kSize * 4);

    const std::array<float, 4> box = projected(quads[0].corners);
    ASSERT_GT(box[2] - box[0], 20);
    std::size_t lit = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const std::uint8_t* p = &rgba[(y * kSize + x) * 4];
            const bool on = p[0] > 8 || p[1] > 8 || p[2] > 8;
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            const bool inside = cx > box[0] && cx < box[2] && cy > box[1] && cy < box[3];
            // Leaves a one-pixel band just inside the box where a pixel may be lit or dark, so
            // rounding at the edges does not fail the test.
            const bool deep = cx > box[0] + 1 && cx < box[2] - 1 && cy > box[1] + 1 && cy < box[3] - 1;
            if (on) {
                ++lit;
                EXPECT_TRUE(inside) << "lit outside the square at " << x << ", " << y;
            } else {
                EXPECT_FALSE(deep) << "dark inside the square at " << x << ", " << y;
            }
            if (on && deep) {
                // White at alpha 1 has to reach full red over the black clear.
                EXPECT_EQ(p[0], 255);
            }
        }
    }
    // Guards against a box that lies off the screen, where the loop would find nothing to object
    // to.
    EXPECT_GT(lit, 400u);
    if (auto mismatch = zvk_render::testing::match_golden("goal_flare", kSize, kSize, rgba)) ADD_FAILURE() << *mismatch;
}

TEST_F(FxGpu, DefaultGoalEffectAtAThirdOfASecond) {
    zvk_testing::TempDir dir;
    dir.write("stadium/MatchCom/fx/Goal_ring.fsh", solid({255, 160, 32, 160}));
    dir.write("stadium/MatchCom/fx/Goal_flare.fsh", solid({255, 255, 255, 96}));
    // Placed in GameCom while the other two are in MatchCom, so the textures have to be found
    // across folders.
    dir.write("stadium/GameCom/fx/Goal_plasma.fsh", solid({64, 96, 255, 64}));
    Fx fx = goal_fx(dir);
    // Ring: t = 0.3 / 0.9, alpha 0.83. Flare: t = 0.3, half size 1.93. Sphere: t = 0.5, the very
    // start of its fade-out, so its alpha is still 1.
    fx.clock = 0.3f;
    // Off the axis, so the flat squares are seen at a slant.
    camera.eye = {-14, 4, 6};
    const auto quads = fx.quads(camera, {});
    // One quad for the ring, one for the flare and 16 x 8 patches for the sphere, 130 in total.
    EXPECT_EQ(quads.size(), 1u + 1u + 16u * 8u);
    const std::vector<std::uint8_t> rgba = draw(quads);
    if (auto mismatch = zvk_render::testing::match_golden("goal_effect", kSize, kSize, rgba))
        ADD_FAILURE() << *mismatch;
}

}  // namespace
}  // namespace zvk_game::fx
