/*
 * Draws small scenes into an offscreen target and compares them with values worked out from the
 * lighting and blending formulas, and some whole pictures with golden images. The `Scene` fixture
 * writes one-colour textures into a temporary game folder, opens it and makes a renderer. Tests
 * build models in memory or load them from files, pass them through `upload` and `picture`, and
 * then look at single pixels. The target stays in the fixture after a picture, so a test can draw
 * on top of it. Other tests look at uploaded materials, error texts, pipeline labels and the files
 * of the compression cache.
 */
#include "zvk_render/renderer.hpp"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "testing/fpm_writer.hpp"
#include "testing/fsh_writer.hpp"
#include "testing/glb_writer.hpp"
#include "testing/gro_writer.hpp"
#include "testing/model_builder.hpp"
#include "testing/png_writer.hpp"
#include "testing/render_fixture.hpp"
#include "testing/skl_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/bc7_cache.hpp"
#include "zvk_assets/glb.hpp"
#include "zvk_core/files.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_render/offscreen.hpp"

namespace zvk_render::testing {
namespace {

namespace models = zvk_testing::models;
using zvk_assets::groper::Render;
using zvk_assets::model::Model;
using zvk_testing::models::RGBA;

// A texture bank of one picture, w x h pixels of the given RGBA colours
// (repeated when fewer are given).
std::vector<std::uint8_t> bank(std::uint16_t w, std::uint16_t h, const std::vector<RGBA>& colours) {
    std::vector<std::uint8_t> bgra;
    for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
        // `colours` must hold at least one entry, or the modulo divides by zero.
        const RGBA& c = colours[i % colours.size()];
        // The bank stores blue first, so red and blue change places here.
        bgra.insert(bgra.end(), {c[2], c[1], c[0], c[3]});
    }
    return zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, w, h, {bgra})}}});
}

// The game data of the tests: a few one-colour banks and a fence.
class Scene : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // An ASSERT in the base class returns from its own `SetUp` only, so a fatal failure there
        // has to be checked before going on.
        if (HasFatalFailure()) return;
        data_dir.write("base.fsh", bank(1, 1, {{200, 100, 50, 255}}));
        data_dir.write("light.fsh", bank(1, 1, {{128, 192, 255, 255}}));
        data_dir.write("glow.fsh", bank(1, 1, {{60, 60, 200, 128}}));
        // The top left and bottom right texels are solid and the other two have alpha 0. Those two
        // carry red, so a failing alpha test would show as a red patch.
        data_dir.write("fence.fsh", bank(2, 2, {{250, 250, 250, 255}, {250, 0, 0, 0}, {250, 0, 0, 0}, {250, 250, 250, 255}}));
        for (int i = 0; i < 4; ++i) {
            // The four frames run from (20, 0, 200) to (200, 0, 20) in steps of 60, far more than
            // the tolerance of the test that tells them apart.
            data_dir.write("f" + std::to_string(i) + ".fsh",
                           bank(1, 1, {{static_cast<std::uint8_t>(60 * i + 20), 0, static_cast<std::uint8_t>(200 - 60 * i), 255}}));
        }
        auto vfs = zvk_assets::vfs::Vfs::open(data_dir.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        data_vfs = std::move(*vfs);
        make_renderer();
    }

    // A failed upload is recorded and gives an empty model instead of ending the test, so callers
    // check `HasFailure` before they rely on the result.
    GpuModel upload(const Model& model) {
        auto uploaded = renderer->upload_model(gpu, data(), model);
        EXPECT_TRUE(uploaded) << uploaded.error();
        return uploaded ? std::move(*uploaded) : GpuModel{};
    }

    // Draws the list with the fixture's camera and returns tightly packed RGBA rows. The target is
    // made anew just when the size changes; otherwise the same one is drawn over, and it keeps the
    // last picture for tests that go on drawing into it.
    std::vector<std::uint8_t> picture(const std::vector<const GpuModel*>& list, std::uint32_t size = 64) {
        if (!target || target->width != size) target = Offscreen::create(device, size, size);
        target->render(gpu, *renderer, camera, list);
        auto bytes = target->read_rgba(gpu);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }

    // `size` must be the one the picture was taken with. At 32 pixels, (8, 16) starts at byte (16
    // x 32 + 8) x 4 = 2080. `at` throws when the picture is empty, so a failed read does not run
    // past the end.
    static RGBA pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t x, std::uint32_t y, std::uint32_t size = 64) {
        const std::size_t i = (std::size_t{y} * size + x) * 4;
        return {bytes.at(i), bytes.at(i + 1), bytes.at(i + 2), bytes.at(i + 3)};
    }

    // World (x, y) of the plane z = 0 spans -2..2 in both directions.
    Camera camera{{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 2 * std::atan(0.2f), 1.0f, 100.0f};
    zvk_testing::TempDir data_dir;
    std::optional<zvk_assets::vfs::Vfs> data_vfs;
    const zvk_assets::vfs::Vfs& data() const { return *data_vfs; }
    std::optional<Offscreen> target;

    void TearDown() override {
        // The target's textures are released before the base class cleans up.
        target.reset();
        RenderTest::TearDown();
    }
};

// The linear value of an sRGB byte.
double srgb_linear(int byte) {
    const double v = byte / 255.0;
    // The sRGB curve is a straight line near black and a power above it. Byte 10 (0.039) takes the
    // line and gives 0.003; byte 128 takes the power and gives about 0.216.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// Compares red, green and blue; alpha is left out.
void expect_rgb_near(const RGBA& got, const std::array<int, 3>& want, int tolerance) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(int{got[c]}, want[c], tolerance) << "channel " << c;
}

// base x clamp(ambient + sum of max(n . d, 0) x colour), encoded as the sRGB target stores it.
std::array<int, 3> lit(const Lights& lights, std::array<double, 3> normal, std::array<double, 3> base) {
    // Works out on the CPU what the shader should give. With the default lights and a normal of
    // (0, 0, -1), the sun's dot product is 0.487 and the light is 0.45 + 0.55 x 0.487 = 0.718.
    std::array<int, 3> out{};
    for (int c = 0; c < 3; ++c) {
        double light = lights.ambient[c];
        for (const Light* l : {&lights.sun, &lights.fill, &lights.kick}) {
            const auto& d = l->direction;
            const double length = std::sqrt(double{d[0]} * d[0] + double{d[1]} * d[1] + double{d[2]} * d[2]);
            // A light without a direction counts as off, and skipping it also avoids dividing by a
            // zero length.
            if (length == 0) continue;
            const double dot = (normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]) / length;
            light += std::max(dot, 0.0) * l->colour[c];
        }
        out[c] = srgb_byte(base[c] * std::clamp(light, 0.0, 1.0));
    }
    return out;
}

// One picture holds several checks, a row of the image for each group. At 64 pixels for four world
// units a unit is 16 pixels, and y runs downwards in the picture: the quad from (-2, 1) to (-1, 2)
// fills pixels 0 to 15 both ways and has (8, 8) in its middle.
TEST_F(Scene, BlendsLayersAndLightingMatchTheirPictures) {
        // Top row: lightmap over its base, additive, depth pre-pass, alpha-tested fence.
    Model blends = models::model(
        "blends",
        {models::old_material("base", "base.fsh", 1, 0), models::old_material("light", "light.fsh", 20, 0),
         models::old_material("glow", "glow.fsh", 1, 0, false, false, Render{false, 0, true, false, 7}),
         models::old_material("prepass", "glow.fsh", 2, 0, false, false, Render{false, 0, true, true, 2}),
         models::old_material("fence", "fence.fsh", 1, 0, true)},
        {models::quad(-2, 1, -1, 2, 0, 0, false), models::quad(-2, 1, -1, 2, 0, 1, false),
         models::quad(-1, 1, 0, 2, 0, 2, false), models::quad(0, 1, 1, 2, 0, 3, false),
         models::quad(1, 1, 2, 2, 0, 4, false)});
    // Second row: layers 255, 3 and 0 in three models given highest layer first.
    auto layered = [&](std::uint8_t layer, float x0, RGBA colour) {
        // Each quad is 1.5 wide and starts half a unit from its neighbour, so the three overlap.
        // All lie at the same depth, where the later draw wins, so the colour on top shows the
        // draw order.
        return models::model("layer", {models::old_material("plain", std::nullopt, 1, layer)},
                             {models::quad(x0, 0, x0 + 1.5f, 1, 0, 0, false, colour)});
    };
    // Given in the wrong order on purpose: drawn as listed, blue would cover the other two. Pixel
    // 22 lies in all three quads, 12 in the green and the blue one, and 4 in the blue one alone.
    Model top = layered(255, -1, {255, 0, 0, 255});
    Model middle = layered(3, -1.5f, {0, 255, 0, 255});
    Model bottom = layered(0, -2, {0, 0, 255, 255});
    // Third row: lit with normals, then without.
    Model shaded = models::model("shaded", {models::old_material("plain", std::nullopt, 1, 0)},
                                 {models::quad(-2, -1, 0, 0, 0, 0, true, RGBA{200, 150, 100, 255}),
                                  models::quad(0, -1, 2, 0, 0, 0, false, RGBA{200, 150, 100, 255})});
    std::vector<GpuModel> uploaded;
    for (const Model* m : {&blends, &top, &middle, &bottom, &shaded}) uploaded.push_back(upload(*m));
    // `upload` records failures without stopping, so this ends the test before empty models are
    // drawn.
    ASSERT_FALSE(HasFailure());
    // Pointers are taken after the last `push_back`, since a growing vector moves its elements and
    // would leave earlier pointers dangling.
    std::vector<const GpuModel*> list;
    for (const GpuModel& m : uploaded) list.push_back(&m);

    const std::vector<std::uint8_t> scene = picture(list);
    EXPECT_EQ(match_golden("scene", 64, 64, scene), std::nullopt);

    // Lightmap: 2 x light x base, clamped (both textures decoded from sRGB).
    expect_rgb_near(pixel(scene, 8, 8), {srgb_byte(2 * srgb_linear(200) * srgb_linear(128)),
                                         srgb_byte(2 * srgb_linear(100) * srgb_linear(192)),
                                         srgb_byte(2 * srgb_linear(50) * srgb_linear(255))}, 2);
    // Additive (from its stage): the texture times its alpha over the clear colour.
    const double glow_alpha = 128 / 255.0;
    // The clear colour is given in linear values, so the sum is made in linear space and encoded
    // afterwards. Blue comes to 0.72 + 0.578 x 0.502 = 1.01 and saturates at 255.
    expect_rgb_near(pixel(scene, 24, 8), {srgb_byte(0.42 + srgb_linear(60) * glow_alpha),
                                          srgb_byte(0.55 + srgb_linear(60) * glow_alpha),
                                          srgb_byte(0.72 + srgb_linear(200) * glow_alpha)}, 2);
    // Layer 255 on top, then 3, then 0.
    expect_rgb_near(pixel(scene, 22, 24), {255, 0, 0}, 0);
    expect_rgb_near(pixel(scene, 12, 24), {0, 255, 0}, 0);
    expect_rgb_near(pixel(scene, 4, 24), {0, 0, 255}, 0);
    // The fence lets the clear colour through where its alpha is 0.
    const RGBA clear{static_cast<std::uint8_t>(srgb_byte(0.42)), static_cast<std::uint8_t>(srgb_byte(0.55)),
                     static_cast<std::uint8_t>(srgb_byte(0.72)), 255};
    // Pixels 61 and 50 lie in the right and the left texel of the fence's top row, one cut away
    // and one solid.
    expect_rgb_near(pixel(scene, 61, 2), {clear[0], clear[1], clear[2]}, 1);
    expect_rgb_near(pixel(scene, 50, 2), {250, 250, 250}, 2);
    // Lit with its normal; without normals unlit.
    const std::array<double, 3> base{200 / 255.0, 150 / 255.0, 100 / 255.0};
    // The camera sits at z = -10, so the normal facing it is (0, 0, -1). Vertex colours count as
    // linear values and are not decoded as texture bytes are: 200 / 255 = 0.784 is encoded on
    // write and reads back as 229 where it is unlit.
    expect_rgb_near(pixel(scene, 16, 40), lit(renderer->lights, {0, 0, -1}, base), 2);
    expect_rgb_near(pixel(scene, 48, 40), {srgb_byte(base[0]), srgb_byte(base[1]), srgb_byte(base[2])}, 2);

    // Clear off, into the bottom row only: the rest stays as it was.
    Model cover = models::model("cover", {models::old_material("plain", std::nullopt, 1, 0)},
                                {models::quad(-20, -20, 20, 20, 0, 0, true, RGBA{255, 255, 0, 255})});
    GpuModel covering = upload(cover);
    std::vector<const GpuModel*> one{&covering};
    // Rows 48 to 63 lie below the three rows of the scene, so the loaded depth there is still the
    // cleared 1 and nothing hides the quad.
    renderer->draw_rect(gpu, target->colour_view, target->depth_view, {0, 48, 64, 16}, false, camera, one);
    auto rect = target->read_rgba(gpu);
    ASSERT_TRUE(rect);
    EXPECT_EQ(match_golden("scene_rect", 64, 64, *rect), std::nullopt);
    // The first 48 rows are 64 x 48 x 4 = 12288 bytes and must be identical, not just close.
    EXPECT_TRUE(std::equal(scene.begin(), scene.begin() + 64 * 48 * 4, rect->begin()));
    expect_rgb_near(pixel(*rect, 30, 56), lit(renderer->lights, {0, 0, -1}, {1, 1, 0}), 2);

    // All lights off: lit materials show base x ambient.
    renderer->lights.sun.direction = {0, 0, 0};
    const std::vector<std::uint8_t> dark = picture(list);
    EXPECT_EQ(match_golden("scene_unlit", 64, 64, dark), std::nullopt);
    expect_rgb_near(pixel(dark, 16, 40), lit(renderer->lights, {0, 0, -1}, base), 2);
    // States the ambient of 0.45 outright, so that a mistake shared by the renderer's lights and
    // the `lit` helper cannot hide.
    expect_rgb_near(pixel(dark, 16, 40), {srgb_byte(base[0] * 0.45), srgb_byte(base[1] * 0.45), srgb_byte(base[2] * 0.45)}, 2);
    // The quad without normals looks the same as before, since the lights do not reach it.
    expect_rgb_near(pixel(dark, 48, 40), {srgb_byte(base[0]), srgb_byte(base[1]), srgb_byte(base[2])}, 2);
}

// Meshes copied into shared buffers, a few to a block, draw exactly what
// their own buffers do, across layers, blends and a depth pre-pass.
TEST_F(Scene, MeshesDrawnFromSharedBuffersLookAsFromTheirOwn) {
    Model blends = models::model(
        "blends",
        {models::old_material("base", "base.fsh", 1, 0), models::old_material("light", "light.fsh", 20, 0),
         models::old_material("prepass", "glow.fsh", 2, 0, false, false, Render{false, 0, true, true, 2}),
         models::old_material("fence", "fence.fsh", 1, 0, true)},
        {models::quad(-2, 1, -1, 2, 0, 0, false), models::quad(-2, 1, -1, 2, 0, 1, false),
         models::quad(0, 1, 1, 2, 0, 2, false), models::quad(1, 1, 2, 2, 0, 3, false)});
    Model shaded = models::model("shaded", {models::old_material("plain", std::nullopt, 1, 3)},
                                 {models::quad(-2, -1, 0, 0, 0, 0, true, RGBA{200, 150, 100, 255}),
                                  models::quad(-1, -2, 2, 0.5f, 0, 0, false, RGBA{20, 150, 200, 255})});
    std::vector<GpuModel> uploaded;
    for (const Model* m : {&blends, &shaded}) uploaded.push_back(upload(*m));
    ASSERT_FALSE(HasFailure());
    std::vector<const GpuModel*> list;
    for (const GpuModel& m : uploaded) list.push_back(&m);
    // Drawn from the meshes' own buffers first. This also fills the frame uniform that the second
    // pass below reads.
    const std::vector<std::uint8_t> own = picture(list);

    // The frame uniform the picture left is the one drawn with again.
    std::vector<MeshDraw> order = draw_order(list);
    gpu::CommandEncoder encoder = device.create_command_encoder("shared");
    // A block has room for the vertices of two quads. The six quads therefore need at least three
    // blocks, which makes the draw loop change its shared buffers along the way. The copies are
    // recorded ahead of the pass in the same encoder, so they are done by the time it draws.
    const std::vector<SharedGeometry> blocks = share_geometry(device, encoder, order, 2 * 4 * sizeof(Vertex));
    ASSERT_GE(blocks.size(), 3u);
    {
        const auto& c = renderer->clear_colour;
        // The pass is set up by hand, since `draw_rect` takes models and not a list of draws. The
        // clear values are the renderer's own, and without a viewport or scissor the pass covers
        // the whole target.
        gpu::RenderPassDescriptor d;
        d.color_attachments.push_back({target->colour_view, gpu::LoadOp::Clear, gpu::StoreOp::Store, {c[0], c[1], c[2], c[3]}});
        d.depth_stencil_attachment =
            gpu::RenderPassDepthStencilAttachment{target->depth_view, gpu::LoadOp::Clear, gpu::StoreOp::Store, 1.0f, false};
        gpu::RenderPass pass = encoder.begin_render_pass(d);
        pass.set_bind_group(0, renderer->frame_bind_group);
        draw_meshes(pass, renderer->pipelines, {}, order);
        pass.end();
    }
    queue.submit(encoder.finish());
    auto shared = target->read_rgba(gpu);
    ASSERT_TRUE(shared) << shared.error();
    // Compared byte for byte: the same triangles in the same order leave no room for a tolerance.
    EXPECT_TRUE(*shared == own);
}

// Lit or unlit is decided by the normal before the model matrix, so scale
// changes neither.
TEST_F(Scene, ScaledModelsKeepTheirLighting) {
    Model shaded = models::model("shaded", {models::old_material("plain", std::nullopt, 1, 0)},
                                 {models::quad(-2, -1, 0, 1, 0, 0, true, RGBA{200, 150, 100, 255}),
                                  models::quad(0, -1, 2, 1, 0, 0, false, RGBA{200, 150, 100, 255})});
    GpuModel model = upload(shaded);
    const std::array<double, 3> base{200 / 255.0, 150 / 255.0, 100 / 255.0};
    std::vector<RGBA> lit_pixels;
    // The eye's distance and the clip planes shrink or grow with the model, so the quads cover the
    // same pixels at each scale. At 0.02 the eye is 0.2 away from a model 0.08 wide.
    for (float s : {0.02f, 1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        // The transform replaces the last one and does not add to it, so a single uploaded model
        // serves all three scales.
        renderer->set_transform(gpu, model, models::scale(s));
        camera.eye = {0, 0, -10 * s};
        camera.near = 0.5f * s;
        camera.far = 100 * s;
        const auto bytes = picture({&model}, 32);
        lit_pixels.push_back(pixel(bytes, 8, 16, 32));
        // At 32 pixels a unit is 8 pixels, so x = 8 falls on the quad with normals and x = 24 on
        // the one without.
        expect_rgb_near(pixel(bytes, 8, 16, 32), lit(renderer->lights, {0, 0, -1}, base), 2);
        expect_rgb_near(pixel(bytes, 24, 16, 32), {srgb_byte(base[0]), srgb_byte(base[1]), srgb_byte(base[2])}, 2);
    }
    // Index 1 is the unscaled picture, which the other two are measured against.
    for (const RGBA& p : lit_pixels) expect_rgb_near(p, {lit_pixels[1][0], lit_pixels[1][1], lit_pixels[1][2]}, 2);
}

// Checks the setters by comparing pictures with `before`: a call that must do nothing leaves it
// the same, and a call that must act changes it or shows a known colour.
TEST_F(Scene, SettersChangeOnlyWhatTheyMay) {
    Model plain = models::model("plain", {models::old_material("Base", "base.fsh", 1, 0)},
                                {models::quad(-2, -2, 2, 2, 0, 0, false)});
    GpuModel model = upload(plain);
    const std::vector<std::uint8_t> before = picture({&model}, 16);

    // A name that no material has is not an error; the result holds false and the model stays as
    // it was.
    auto none = renderer->set_material_texture(gpu, data(), model, "nothing", std::string("light.fsh"));
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    EXPECT_EQ(picture({&model}, 16), before);
    // The material is called "Base", so this also shows that letter case does not matter.
    auto swapped = renderer->set_material_texture(gpu, data(), model, "BASE", std::string("light.fsh"));
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(*swapped);
    expect_rgb_near(pixel(picture({&model}, 16), 8, 8, 16), {128, 192, 255}, 1);
    // A missing texture is an error with a text, unlike a missing material, which is just false.
    auto missing = renderer->set_material_texture(gpu, data(), model, "base", std::string("gone.fsh"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "gone.fsh: not found in the game data");
    // The picture returns to its first state because the material remembers its own texture across
    // the swap.
    ASSERT_TRUE(renderer->set_material_texture(gpu, data(), model, "base", std::nullopt));
    EXPECT_EQ(picture({&model}, 16), before);

    // An unskinned model takes no pose; one vertex more is no rewrite.
    const std::array<double, 16> away{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    renderer->set_pose(gpu, model, std::vector<std::array<double, 16>>{away});
    zvk_assets::model::Mesh longer = plain.meshes[0];
    longer.positions.push_back({5, 5, 0});
    renderer->set_vertices(gpu, model, 0, longer);
    // The model has a single mesh, so index 7 is out of range and must be ignored too.
    renderer->set_vertices(gpu, model, 7, plain.meshes[0]);
    EXPECT_EQ(picture({&model}, 16), before);
    EXPECT_FALSE(model.vertices_rewritten);
    // The same count is written: a quad moved off the picture, and out of
    // the bounds it was uploaded with.
    zvk_assets::model::Mesh moved = plain.meshes[0];
    // The vertex count stays the same, which is what lets the write go through.
    for (auto& p : moved.positions) p[0] += 10;
    renderer->set_vertices(gpu, model, 0, moved);
    EXPECT_NE(picture({&model}, 16), before);
    EXPECT_TRUE(model.vertices_rewritten);

    // A skinned model ignores set_transform and takes its pose.
    Model skinned_model = plain;
    // The mesh stays the same; just a skeleton of two bones is added, so the skinned model at rest
    // must look like the plain one.
    skinned_model.skeleton = models::model("s", {}, {}, 2).skeleton;
    GpuModel skinned = upload(skinned_model);
    EXPECT_EQ(skinned.bone_count, 2u);
    renderer->set_transform(gpu, skinned, models::translate(10, 0, 0));
    EXPECT_EQ(picture({&skinned}, 16), before);
    // One matrix is given for a skeleton of two bones, and the quad still follows it.
    renderer->set_pose(gpu, skinned, std::vector<std::array<double, 16>>{away});
    EXPECT_NE(picture({&skinned}, 16), before);
    // An unskinned model's transform moves it, and none puts it back.
    GpuModel again = upload(plain);
    renderer->set_transform(gpu, again, models::translate(10, 0, 0));
    EXPECT_NE(picture({&again}, 16), before);
    // `placement` is where the model stands now, while `transform` is what it returns to when the
    // matrix is taken away.
    EXPECT_EQ(again.placement, models::translate(10, 0, 0));
    renderer->set_transform(gpu, again, std::nullopt);
    EXPECT_EQ(picture({&again}, 16), before);
    EXPECT_EQ(again.placement, again.transform);
}

TEST_F(Scene, AnimatedStageShowsTheFrameOfItsTime) {
    Model plain = models::model("plain", {models::old_material("anim", "f0.fsh", 1, 0)},
                                {models::quad(-2, -2, 2, 2, 0, 0, false)});
    GpuModel model = upload(plain);
    zvk_assets::groper::Stage stage;
    stage.frames = {"f0", "f1", "f2", "f3"};
    stage.rate = 10;
    // The frame names in the stage carry no extension; the file names to load are given beside
    // them, in the same order.
    renderer->set_animation(gpu, data(), model, 0, stage,
                            {std::string("f0.fsh"), std::string("f1.fsh"), std::string("f2.fsh"), std::string("f3.fsh")});
    renderer->set_animation(gpu, data(), model, 5, stage, {});  // no such material: nothing
    // Repeats the formula that `SetUp` writes the frame textures with; the two have to change
    // together.
    auto frame_colour = [](int i) {
        return std::array<int, 3>{60 * i + 20, 0, 200 - 60 * i};
    };
    // At 10 frames a second, 0.35 gives floor(3.5) = 3, while 0.45 gives 4 and wraps to 4 % 4 = 0.
    // A negative time and NaN must show the first frame.
    const std::pair<float, int> times[] = {{0.35f, 3}, {0.45f, 0}, {0.1f, 1}, {-3.0f, 0}, {NAN, 0}};
    for (auto [t, frame] : times) {
        SCOPED_TRACE(t);
        // Has to come before the picture, since it swaps the bind group that the next draw uses.
        renderer->animate(gpu, model, t);
        expect_rgb_near(pixel(picture({&model}, 16), 8, 8, 16), frame_colour(frame), 1);
    }
}

TEST_F(Scene, UploadsFailWholeAndModelsWithoutMaterialsDrawWhite) {
    // The first material is good and the second names a missing file, so the failure comes after
    // part of the work could already be done; the whole upload must still fail.
    Model broken = models::model("broken", {models::old_material("ok", "base.fsh"), models::old_material("bad", "gone.fsh")},
                                 {models::quad(-1, -1, 1, 1)});
    auto failed = renderer->upload_model(gpu, data(), broken);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "gone.fsh: not found in the game data");

    // There are no materials and the mesh asks for number 3. The upload has to supply one and
    // bring the index into range, because the draw loop indexes the materials unchecked.
    Model bare = models::model("bare", {}, {models::quad(-2, -2, 2, 2, 0, 3, false)});
    bare.meshes.push_back(models::quad(-1, -1, 1, 1));
    bare.meshes.back().child = 1;  // not drawn, not uploaded
    GpuModel model = upload(bare);
    ASSERT_EQ(model.materials.size(), 1u);
    EXPECT_EQ(model.materials[0].name, "fallback");
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].material, 0u);  // clamped
    // White times the quad's white vertex colour, without normals and so unlit, comes out as
    // exactly 255.
    expect_rgb_near(pixel(picture({&model}, 16), 8, 8, 16), {255, 255, 255}, 0);
}

// The loops run in the same order as in `model_pipelines`, false before true, which is why the
// labels without depth write come first. 5 x 2 x 2 gives the 20 expected names, so a new blend
// mode needs its four labels here.
TEST(Pipelines, LabelsNameEveryKey) {
    std::vector<std::string> labels;
    for (Blend blend : {Blend::Opaque, Blend::Alpha, Blend::Lightmap, Blend::Additive, Blend::DepthOnly}) {
        for (bool depth_write : {false, true}) {
            for (bool two_sided : {false, true}) labels.push_back(pipeline_label({blend, depth_write, two_sided}));
        }
    }
    EXPECT_THAT(labels, ::testing::ElementsAre(
                            "Opaque, no depth write", "Opaque, no depth write, two-sided", "Opaque", "Opaque, two-sided",
                            "Alpha, no depth write", "Alpha, no depth write, two-sided", "Alpha", "Alpha, two-sided",
                            "Lightmap, no depth write", "Lightmap, no depth write, two-sided", "Lightmap",
                            "Lightmap, two-sided", "Additive, no depth write", "Additive, no depth write, two-sided",
                            "Additive", "Additive, two-sided", "DepthOnly, no depth write",
                            "DepthOnly, no depth write, two-sided", "DepthOnly", "DepthOnly, two-sided"));
}

}  // namespace
}  // namespace zvk_render::testing

namespace zvk_render::testing {
namespace {

std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h, RGBA colour) {
    zvk_testing::PngPicture p;
    p.width = w;
    p.height = h;
    // `i % 4` steps through the channels, so the one colour is repeated for each pixel.
    for (std::size_t i = 0; i < std::size_t{w} * h * 4; ++i) p.samples.push_back(colour[i % 4]);
    return zvk_testing::write_png(p);
}

// Lists the regular files below a folder in a fixed order, so that two lists can be compared to
// show that nothing was added.
std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> out;
    // The iterator throws on a folder that does not exist, and the cache folder is not there until
    // something has been stored.
    if (!std::filesystem::exists(folder)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) out.push_back(e.path());
    }
    // The order of directory iteration is unspecified, so the list is sorted.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Scene, ReplacementsAreBlockCompressedWhenLargeAndCachedOnDisk) {
    // Without block compression on the device the renderer keeps plain pixels, and the formats
    // checked below could not appear.
    if (!device.features().texture_compression_bc) GTEST_SKIP() << "no BC textures on this device";
    zvk_testing::TempDir pack;
    // The sizes lie around the limit: 256 x 256 = 65536 pixels is just above 65535 and is
    // compressed; 255 x 256 = 65280 is below it and has a side that is no multiple of 4; 128 x 128
    // is far below.
    const auto big = pack.write("r256.png", png(256, 256, {90, 160, 30, 255}));
    pack.write("r255.png", png(255, 256, {90, 160, 30, 255}));
    pack.write("r128.png", png(128, 128, {90, 160, 30, 255}));
    pack.write("broken.png", std::string_view("not a picture"));
    const auto list = pack.write("textures.txt", std::string_view("r256.png = base.fsh\nr255.png = light.fsh\n"
                                                                  "r128.png = glow.fsh\nbroken.png = fence.fsh\n"));
    auto replacements = zvk_assets::remaster::Remastered::read(list);
    ASSERT_TRUE(replacements) << replacements.error().text();
    zvk_testing::TempDir cache;
    const std::filesystem::path folder = cache.path() / "bc7";

    // Has to run before the first `texture` call, since textures are cached by name and a later
    // change would not reach those already loaded.
    auto setup = [&](Renderer& r, std::optional<std::filesystem::path> cache_folder) {
        r.replacements = *replacements;
        r.compression = {true, std::move(cache_folder)};
    };
    setup(*renderer, folder);
    auto compressed = renderer->texture(gpu, data(), "base.fsh");
    ASSERT_TRUE(compressed) << compressed.error();
    EXPECT_EQ((*compressed)->texture.format(), gpu::TextureFormat::Bc7RgbaUnormSrgb);
    // The sides halve from 256 down to 1, which makes 9 levels.
    EXPECT_EQ((*compressed)->texture.mip_level_count(), 9u);
    for (const char* name : {"light.fsh", "glow.fsh"}) {
        auto plain = renderer->texture(gpu, data(), name);
        ASSERT_TRUE(plain);
        EXPECT_EQ((*plain)->texture.format(), gpu::TextureFormat::Rgba8UnormSrgb) << name;
    }
    ::testing::internal::CaptureStderr();
    // The capture encloses this one call, so the message checked below belongs to the broken
    // picture.
    auto fallback = renderer->texture(gpu, data(), "fence.fsh");
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(fallback);
    // A width of 2 tells that this is the game's 2 x 2 fence: a replacement that cannot be read
    // gives way to the old texture and is not an error.
    EXPECT_EQ((*fallback)->texture.width(), 2u);
    EXPECT_THAT(said, ::testing::EndsWith("; the disc's texture is drawn\n"));
    EXPECT_THAT(said, ::testing::HasSubstr("broken.png"));

    // The compressed picture draws as its colour.
    Model plain = models::model("plain", {models::old_material("base", "base.fsh")},
                                {models::quad(-2, -2, 2, 2, 0, 0, false)});
    GpuModel model = upload(plain);
    // The tolerance is wider than for plain textures because block compression is lossy.
    expect_rgb_near(pixel(picture({&model}, 16), 8, 8, 16), {90, 160, 30}, 3);

    // Read again here to work out the key on its own; the stored file is named after that key and
    // the picture's size.
    auto picture_png = zvk_assets::remaster::load_png(big);
    ASSERT_TRUE(picture_png);
    const auto stored = files_in(folder);
    // One file for four textures: the two small pictures and the fallback are not compressed and
    // leave nothing in the cache.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].filename().string(), fmt::format("{:016x}-256x256.bc7", zvk_assets::compress::cache_key(*picture_png)));
    const auto bytes_before = zvk_core::read_file(stored[0]).value();
    // The blocks of the whole picture with its chain, as any build stores them.
    EXPECT_EQ(bytes_before,
              zvk_assets::compress::cache_file_bytes(zvk_assets::compress::cached(*picture_png, std::nullopt)));
    // Taken before the second renderer runs. Rewriting the file with the same bytes would pass the
    // comparison of contents, and the time of writing is what would give it away.
    const auto time_before = std::filesystem::last_write_time(stored[0]);

    // A second renderer takes the cached levels and leaves the file alone.
    Renderer second = Renderer::create(device, queue, gpu::TextureFormat::Rgba8UnormSrgb);
    setup(second, folder);
    auto again = second.texture(gpu, data(), "base.fsh");
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->texture.format(), gpu::TextureFormat::Bc7RgbaUnormSrgb);
    EXPECT_EQ(files_in(folder), stored);
    EXPECT_EQ(zvk_core::read_file(stored[0]).value(), bytes_before);
    EXPECT_EQ(std::filesystem::last_write_time(stored[0]), time_before);

    // Without a folder nothing is written; a linear target gets the linear form.
    const auto pack_files = files_in(pack.path());
    // A renderer for a target that is not sRGB, which must pick the linear variant of the
    // compressed format.
    Renderer linear = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm);
    setup(linear, std::nullopt);
    auto unsaved = linear.texture(gpu, data(), "base.fsh");
    ASSERT_TRUE(unsaved);
    EXPECT_EQ((*unsaved)->texture.format(), gpu::TextureFormat::Bc7RgbaUnorm);
    // All three folders are checked, so the levels made without a cache were not put beside the
    // pack or the game data either.
    EXPECT_EQ(files_in(folder), stored);
    EXPECT_EQ(files_in(pack.path()), pack_files);
    // The eight files are the four banks and the four animation frames written in `SetUp`.
    EXPECT_EQ(files_in(data_dir.path()).size(), 8u);
}

TEST_F(Scene, ImportedPicturesUploadUnsharedWithTheirTransparency) {
    auto clear_picture = std::make_shared<zvk_assets::texture::Texture>(models::solid("glass", 4, 4, {255, 255, 255, 100}));
    auto solid_picture = std::make_shared<zvk_assets::texture::Texture>(models::solid("wall", 4, 4, {255, 0, 0, 255}));
    // The glass comes first in both lists, so drawing in list order would put the wall on top of
    // it.
    Model imported = models::model("imported", {models::imported_material("glass", clear_picture),
                                                models::imported_material("wall", solid_picture)},
                                   {models::quad(-2, -2, 2, 2, 0, 0, false), models::quad(-2, -2, 2, 2, 0, 1, false)});
    GpuModel model = upload(imported);
    ASSERT_EQ(model.materials.size(), 2u);
    // Old layers go up to 255 in these tests, so 256 puts see-through imports behind them in the
    // order and therefore on top.
    EXPECT_EQ(model.materials[0].layer, 256);
    EXPECT_EQ(model.materials[0].blend, Blend::Alpha);
    EXPECT_EQ(model.materials[1].layer, 0);
    // Imported pictures belong to their model and do not enter the cache by name, where two
    // models' pictures of one name would clash.
    EXPECT_TRUE(renderer->textures.empty());
    // The wall (layer 0) first, then the glass over it.
    const double a = 100 / 255.0;
    // With a = 0.392 white glass over a red wall keeps red at a + (1 - a) = 1, while green and
    // blue come from the glass alone.
    expect_rgb_near(pixel(picture({&model}, 16), 8, 8, 16),
                    {srgb_byte(1 * a + 1 * (1 - a)), srgb_byte(1 * a), srgb_byte(1 * a)}, 2);
}

// A pack's model and a stadium's scenery have no old-format flags: an
// opaque picture repeats and is alpha-tested, one with alpha blends late
// without writing depth.
TEST_F(Scene, BothImportsDecideTheirPicturesAsImportedMaterials) {
    namespace tg = zvk_testing::glb;
    const auto png = [](std::uint16_t alpha) {
        zvk_testing::PngPicture p{2, 2, 6, 8, {}, {}, {}, false};
        // Filled in place: g++ 12 at -O3 takes growing inserts for an overflow.
        p.samples.assign(16, 0);
        // Fills 2 x 2 pixels of four samples each; just the alpha differs between the two
        // pictures.
        for (std::size_t i = 0; i < p.samples.size(); i += 4) {
            p.samples[i] = 200;
            p.samples[i + 1] = 150;
            p.samples[i + 2] = 100;
            p.samples[i + 3] = alpha;
        }
        return zvk_testing::write_png(p);
    };
    tg::Writer w;
    w.material("wood", w.picture(png(255)));
    w.material("glass", w.picture(png(100)));
    const std::vector<double> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    tg::Json primitives = tg::Json::array();
    // Two primitives share the triangle's coordinates and differ in material, so one file gives
    // both kinds.
    for (std::size_t m = 0; m < 2; ++m)
        primitives.push_back({{"attributes", {{"POSITION", w.accessor(triangle, "VEC3")}}}, {"material", m}});
    w.add("meshes", tg::Json{{"primitives", primitives}});
    w.add("nodes", tg::Json{{"mesh", 0}});
    w.add("scenes", tg::Json{{"nodes", {0}}});
    zvk_testing::TempDir dir;
    // The model loader is given a skeleton by name and takes it from the game data, so a smallest
    // one with a single bone is written. The scenery loader gets the path alone.
    dir.write("data/body.skl", zvk_testing::skl::write({zvk_testing::skl::Bone{}}));
    const std::string path = dir.write("pack.glb", w.finish()).string();
    const auto vfs = zvk_assets::vfs::Vfs::open(dir.path() / "data");
    ASSERT_TRUE(vfs) << vfs.error().text();

    auto model = zvk_assets::glb::load(*vfs, {}, path, "body.skl", "body", true);
    ASSERT_TRUE(model) << model.error().text();
    auto scenery = zvk_assets::glb::load_scenery(path);
    ASSERT_TRUE(scenery) << scenery.error().text();
    // Both loaders must lead to the same materials, so one set of expectations serves them.
    for (const auto* imported : {&model->model, &scenery->model}) {
        const GpuModel uploaded = upload(*imported);
        ASSERT_EQ(uploaded.materials.size(), 2u);
        const GpuMaterial& wood = uploaded.materials[0];
        EXPECT_EQ(wood.blend, Blend::Opaque);
        // 3 has both wrap bits set, so the picture repeats along u and v.
        EXPECT_EQ(wood.sampler, 3u);
        EXPECT_EQ(wood.uniform.flags[1], 1u) << "alpha test";
        EXPECT_TRUE(wood.depth_write);
        EXPECT_EQ(wood.layer, 0);
        const GpuMaterial& glass = uploaded.materials[1];
        EXPECT_EQ(glass.blend, Blend::Alpha);
        // Glass that wrote depth would hide surfaces behind it that are drawn later.
        EXPECT_FALSE(glass.depth_write);
        EXPECT_EQ(glass.layer, 256);
    }
}

}  // namespace
}  // namespace zvk_render::testing

namespace zvk_render::testing {
namespace {

namespace wf = zvk_testing::fpm;

// An old model file over a texture bank and a stage definition, read by the
// model reader, uploaded and drawn.
TEST_F(Scene, AModelFromTheGameDataDrawsWithItsStage) {
    zvk_testing::TempDir dir;
    dir.write("arena/tex/wall.fsh", bank(1, 1, {{40, 200, 90, 255}}));
    dir.write("arena/tex/glowtex.fsh", bank(1, 1, {{200, 40, 40, 255}}));
    // The stage is called "Glow", as is the second texture entry of the model file, and it sends
    // that entry to another picture with an additive blend.
    dir.write("arena/arena.gro", zvk_testing::write_gro({{"Glow", {{"map glowtex", "alphamode srcalpha_add"}}}}));
    auto vertex = [](float x, float y) {
        wf::Vertex v;
        v.position = {x, y, 0};
        v.normal = {0, 0, -1};
        v.bgra = {255, 255, 255, 255};
        return v;
    };
    // The wall's format carries normals, the glow's does not (so it is drawn unlit).
    auto square = [&](float x0, std::uint32_t material, std::uint32_t format) {
        wf::Draw d;
        d.format = format;
        // Two units wide and four high, so two squares side by side fill the view. The corners are
        // listed in zigzag order, which the strip 0, 1, 2, 3 turns into two triangles.
        d.vertices = wf::encode(format, {vertex(x0, -2), vertex(x0, 2), vertex(x0 + 2, -2), vertex(x0 + 2, 2)});
        d.strip = {0, 1, 2, 3};
        // The material's index sits in the low bits, under the flag.
        d.flags = material | 1u << 21;  // two-sided: the strip's winding does not matter here
        return d;
    };
    wf::Model file;
    file.textures = {{"wall", 0, 1u << 8 | 2}, {"Glow", 0, 1u << 8 | 2}};
    file.groups.push_back({{{{square(-2, 0, 0x112), square(0, 1, 0x102)}, 0}}});
    dir.write("arena/box.fpm", wf::write(file));
    auto vfs = zvk_assets::vfs::Vfs::open(dir.path());
    ASSERT_TRUE(vfs);
    const auto index = zvk_assets::texture::TextureIndex::build(*vfs);
    auto loaded = zvk_assets::model::load(*vfs, index, "arena/box.fpm");
    ASSERT_TRUE(loaded) << loaded.error().text();

    auto uploaded = renderer->upload_model(gpu, *vfs, *loaded);
    ASSERT_TRUE(uploaded) << uploaded.error();
    ASSERT_EQ(uploaded->materials.size(), 2u);
    EXPECT_EQ(uploaded->materials[0].blend, Blend::Opaque);
    EXPECT_EQ(uploaded->materials[0].layer, 2);
    // The blend mode comes from the stage definition: both texture entries carry the same flags,
    // and the wall stays opaque.
    EXPECT_EQ(uploaded->materials[1].blend, Blend::Additive);
    EXPECT_FALSE(uploaded->materials[1].depth_write);  // no depthwrite line
    ASSERT_EQ(uploaded->meshes.size(), 2u);
    EXPECT_TRUE(uploaded->meshes[0].two_sided);

    const auto bytes = picture({&*uploaded}, 16);
    // The default sun direction is (2, 5, -3) divided by the square root of 38, so facing the
    // camera gives 3 / 6.164 = 0.487. The light is 0.718 and the limit of 1 is not reached.
    const double light = std::min(1.0, 0.45 + 0.55 * 3 / std::sqrt(38.0));
    expect_rgb_near(pixel(bytes, 4, 8, 16), {srgb_byte(srgb_linear(40) * light), srgb_byte(srgb_linear(200) * light),
                                             srgb_byte(srgb_linear(90) * light)}, 2);
    // The texture's alpha is 255, so its whole colour is added to the clear colour, with no factor
    // for light.
    expect_rgb_near(pixel(bytes, 12, 8, 16), {srgb_byte(0.42 + srgb_linear(200)), srgb_byte(0.55 + srgb_linear(40)),
                                              srgb_byte(0.72 + srgb_linear(40))}, 2);
}

}  // namespace
}  // namespace zvk_render::testing

namespace zvk_render::testing {
namespace {

TEST_F(Scene, LightingSkyKeepOriginalPrePassAndPackShaders) {
    const RGBA colour{200, 150, 100, 255};
    const std::array<double, 3> base{200 / 255.0, 150 / 255.0, 100 / 255.0};
    // A pack material shader names the material; the original look still draws it with the stock shader.
    auto shaders = std::make_shared<custom::Shaders>();
    // The text is not a valid shader, so a correct picture also shows that the original look does
    // not try to compile it. It names the material "plain", which links the two.
    shaders->materials.push_back({"pack:shaders/x.wgsl", "not even WGSL", {}, {"plain"}});
    renderer->shaders = shaders;
    Model shaded = models::model("shaded", {models::old_material("plain", std::nullopt)},
                                 {models::quad(-2, -2, 2, 2, 0, 0, true, colour)});
    GpuModel model = upload(shaded);
    // Numbers start at 1 for the pack's first shader, as 0 stands for the stock one.
    EXPECT_EQ(model.materials[0].shader, 1);
    expect_rgb_near(pixel(picture({&model}, 16), 8, 8, 16), lit(renderer->lights, {0, 0, -1}, base), 2);

    // The normals are still there; switching the material to unlit is enough to get the bare
    // colour.
    renderer->set_lit(gpu, model, false);
    expect_rgb_near(pixel(picture({&model}, 16), 8, 8, 16), {srgb_byte(base[0]), srgb_byte(base[1]), srgb_byte(base[2])}, 2);
    renderer->set_lit(gpu, model, true);
    renderer->keep_original(gpu, model, [](std::string_view name) { return name == "plain"; });
    renderer->set_sky(gpu, model);
    // An exact comparison, so the three calls must each have kept the others' bits and set no
    // further ones.
    EXPECT_EQ(model.materials[0].uniform.flags[3], lit_bit | sky_bit | keep_original_bit);
    EXPECT_FALSE(model.casts_shadow);
    // The sky and keep-original bits do not show in the original look: the colour is the same lit
    // one as at the start.
    expect_rgb_near(pixel(picture({&model}, 16), 8, 8, 16), lit(renderer->lights, {0, 0, -1}, base), 2);

    // A pre-pass writes depth before its own (non-writing) blend, so a mesh
    // behind it in a later layer is hidden; without the pre-pass it shows.
    auto front_and_back = [&](bool prepass) {
        // The front quad lies at z = 0 in layer 0, the back one at z = 1, further from the camera,
        // in layer 1. The back is therefore drawn second, and just the depth left by the front can
        // hide it.
        return models::model(
            "pair",
            {models::old_material("front", std::nullopt, 1, 0, false, false, Render{false, 0, true, prepass, 2}),
             models::old_material("back", std::nullopt, 1, 1)},
            {models::quad(-2, -2, 2, 2, 0, 0, false, RGBA{255, 0, 0, 128}),
             models::quad(-2, -2, 2, 2, 1, 1, false, RGBA{0, 255, 0, 255})});
    };
    GpuModel with = upload(front_and_back(true));
    GpuModel without = upload(front_and_back(false));
    const RGBA hidden = pixel(picture({&with}, 16), 8, 8, 16);
    const RGBA shown = pixel(picture({&without}, 16), 8, 8, 16);
    // The green of the clear colour shows through the red at 0.55 x (1 - 0.502) = 0.274, which is
    // stored as 143.
    EXPECT_EQ(hidden[1], srgb_byte(0.55 * (1 - 128 / 255.0)));  // the clear colour under the red
    // Without the pre-pass the opaque green quad is drawn over the red one. 150 lies just above
    // the 143 of the hidden case, so the two cannot be mistaken for each other.
    EXPECT_GT(shown[1], 150);
}

}  // namespace
}  // namespace zvk_render::testing
