/*
 * Draws one pennant and one banner offscreen and checks the material the renderer derives from
 * them as well as the picture. The fixture writes two small textures into a temporary directory
 * and loads a set that names them. A test calls upload first, which turns the flags into GPU
 * models, and then picture, which draws the models held at that moment. Waving is tested by
 * rewriting vertices in place between pictures.
 */
#include "zvk_render/flags.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "testing/fsh_writer.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_formats/fsh.hpp"
#include "zvk_render/offscreen.hpp"

namespace zvk_render::testing {
namespace {

// A bank of one 2 x 2 picture of the given BGRA pixels.
std::vector<std::uint8_t> bank(const std::vector<std::uint8_t>& bgra) {
    // Four pixels of four bytes, so 16 bytes are expected.
    return zvk_testing::write_fsh({{"img", {zvk_testing::fsh_pixels(zvk_formats::fsh::kDirect32, 2, 2, {bgra})}}});
}

class FlagsTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        data_dir.write("Scarf.fsh", bank({40, 40, 220, 255, 240, 240, 240, 255, 240, 240, 240, 255, 40, 40, 220, 255}));
        data_dir.write("Cwr_Banner.fsh", bank({200, 90, 20, 255, 30, 200, 250, 255, 30, 200, 250, 255, 200, 90, 20, 255}));
        auto vfs = zvk_assets::vfs::Vfs::open(data_dir.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        data_vfs = std::move(*vfs);
        make_renderer();
        // The count comes first, as the later lines would be refused without it. Both flags get
        // size 4 x 2, then slot 1 becomes 3 x 2. The naming passed below turns texture "banner"
        // into "Cwr_Banner", which is why the file above has that name.
        const std::string definition =
            "wavyflags.numflags 2\nwavyflags.size 4 2\nwavyflags.size 1 3 2\n"
            "wavyflags.pos 0 -3 1 0\nwavyflags.pos 1 1 2.5 0\nwavyflags.flagtype 1 banner\n"
            "wavyflags.texture 0 Scarf\nwavyflags.texture 1 banner\n"
            "wavyflags.windparamsbanner 3 4 0.2 0.1 0.6 0.4\n";
        const auto rejected = set.load({reinterpret_cast<const std::uint8_t*>(definition.data()), definition.size()},
                                       {0, 0});
        EXPECT_TRUE(rejected.empty());
    }
    void TearDown() override {
        // Models and target hold GPU objects, so they go before the base fixture is torn down.
        models.clear();
        target.reset();
        RenderTest::TearDown();
    }

    void upload(double t) {
        for (std::size_t i = 0; i < 2; ++i) {
            // The file name comes from the flag's texture, which must therefore be set; the
            // definition above names one for both slots.
            auto model = renderer->upload_model(gpu, *data_vfs, set.model(i, set.flags[i].texture->name + ".fsh", t));
            ASSERT_TRUE(model) << model.error();
            renderer->set_lit(gpu, *model, false);
            models.push_back(std::move(*model));
        }
    }

    std::vector<std::uint8_t> picture() {
        // Made on first use and then kept, so the pictures of one test share a target and can be
        // compared byte for byte.
        if (!target) target = Offscreen::create(device, 96, 64);
        std::vector<const GpuModel*> list;
        for (const GpuModel& m : models) list.push_back(&m);
        target->render(gpu, *renderer, camera, list);
        auto bytes = target->read_rgba(gpu);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }

    flags::WavyFlags set;
    zvk_testing::TempDir data_dir;
    std::optional<zvk_assets::vfs::Vfs> data_vfs;
    std::vector<GpuModel> models;
    std::optional<Offscreen> target;
    // The view angle of 2 atan(0.35) shows 3.5 units to each side of the centre at the distance of
    // 10 where the flags stand.
    Camera camera{{0, 0.5f, -10}, {0, 0.5f, 0}, {0, 1, 0}, 2 * std::atan(0.35f), 1.0f, 100.0f};
};

TEST_F(FlagsTest, ModelDrawsAsAnAlphaTestedTwoSidedLayer) {
    upload(1.7);
    // A failed assertion in upload leaves that helper alone, so the count is checked again before
    // the models are used.
    ASSERT_EQ(models.size(), 2u);
    for (const GpuModel& m : models) {
        ASSERT_EQ(m.materials.size(), 1u);
        const GpuMaterial& material = m.materials[0];
        EXPECT_EQ(material.blend, Blend::Alpha);
        EXPECT_EQ(material.layer, 10);
        EXPECT_TRUE(material.depth_write);
        EXPECT_EQ(material.uniform.flags[1], 2u);  // alpha test against the reference
        EXPECT_EQ(material.uniform.flags[2], 192u);
        ASSERT_EQ(m.meshes.size(), 1u);
        EXPECT_TRUE(m.meshes[0].two_sided);
        // 24 columns give 48 vertices and so 46 triangles.
        EXPECT_EQ(m.meshes[0].index_count, 46u * 3);
    }
    const std::vector<std::uint8_t> at_1_7 = picture();
    if (auto fault = match_golden("flags", 96, 64, at_1_7)) ADD_FAILURE() << *fault;
    for (std::size_t i = 0; i < 2; ++i) renderer->set_vertices(gpu, models[i], 0, set.mesh(i, 4.2));
    EXPECT_NE(picture(), at_1_7);
    // Going back to 1.7 must restore the very same bytes: the shape depends on the time given and
    // not on the frames drawn before.
    for (std::size_t i = 0; i < 2; ++i) renderer->set_vertices(gpu, models[i], 0, set.mesh(i, 1.7));
    EXPECT_EQ(picture(), at_1_7);
}

}  // namespace
}  // namespace zvk_render::testing
