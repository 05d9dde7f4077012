// The light probes' bake on the software driver with the validation layer,
// against the CPU projection of what each probe sees.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gpu/test_support.hpp"
#include "testing/model_builder.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_render/remaster/lighting.hpp"
#include "zvk_render/remaster/probes.hpp"
#include "zvk_render/render_fixture.hpp"

namespace zvk_render::testing {
namespace {

namespace models = zvk_testing::models;
using remaster::ProbeCoefficients;
using remaster::Rgb;
using remaster::V3;
using zvk_testing::models::RGBA;

float half_to_float(std::uint16_t h) {
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    float v = 0;
    if (exponent == 0) {
        v = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        v = mantissa ? NAN : INFINITY;
    } else {
        v = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    }
    return (h & 0x8000) ? -v : v;
}

float decoded(std::uint8_t byte) { return std::pow(byte / 255.0f, 2.2f); }

// Inside the box |x|, |y|, |z| < 5, each wall one colour (+x, -x, +y, -y, +z, -z).
using Walls = std::array<RGBA, 6>;

// The wall a ray from inside the box meets first, in the walls' order.
std::size_t wall_hit(const V3& from, const V3& d) {
    float best = INFINITY;
    std::size_t wall = 0;
    for (int a = 0; a < 3; ++a) {
        if (d[a] == 0) continue;
        const float plane = d[a] > 0 ? 5.0f : -5.0f;
        const float t = (plane - from[a]) / d[a];
        if (t < best) {
            best = t;
            wall = static_cast<std::size_t>(2 * a + (d[a] > 0 ? 0 : 1));
        }
    }
    return wall;
}

// The CPU's view of a probe at `place`: each face texel the colour of the wall its centre sees.
ProbeCoefficients expected(const V3& place, const Walls& walls) {
    const remaster::ProbeBake bake = remaster::probe_bake_values();
    std::vector<Rgb> faces(6 * 256);
    for (std::size_t f = 0; f < 6; ++f) {
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                const float x = (i + 0.5f) / 8 - 1, y = 1 - (j + 0.5f) / 8;
                const auto h = remaster::transform(bake.inv_faces[f], {x, y, 1, 1});
                const V3 d{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
                const RGBA& c = walls[wall_hit(place, d)];
                faces[f * 256 + static_cast<std::size_t>(j * 16 + i)] = {decoded(c[0]), decoded(c[1]), decoded(c[2])};
            }
        }
    }
    return remaster::project_probe(faces, bake);
}

class ProbeTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure()) return;
        auto vfs = zvk_assets::vfs::Vfs::open(data_dir.path());
        ASSERT_TRUE(vfs) << vfs.error().text();
        data_vfs = std::move(*vfs);
        device.on_uncaught_error([](const gpu::Error& e) { ADD_FAILURE() << "uncaught GPU error: " << e.text(); });
    }

    void TearDown() override {
        uploaded.clear();
        RenderTest::TearDown();
    }

    Renderer& remastered() {
        Renderer& r = make_renderer();
        r.remastered = true;
        return r;
    }

    // Six two-sided walls keeping their original colours, so shading adds nothing.
    std::vector<const GpuModel*> box(const Walls& walls) {
        // Column-major: the quad's plane z = +-5 turned onto x = +-5, y = +-5 or left.
        const std::array<std::array<float, 16>, 3> turns{{{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
                                                          {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1},
                                                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        std::vector<const GpuModel*> out;
        for (std::size_t w = 0; w < 6; ++w) {
            const float z = w % 2 == 0 ? 5.0f : -5.0f;
            auto made = renderer->upload_model(
                gpu, *data_vfs,
                models::model("wall", {models::old_material("wall", std::nullopt)},
                              {models::quad(-5, -5, 5, 5, z, 0, true, walls[w], true)}));
            EXPECT_TRUE(made) << made.error();
            if (!made) continue;
            auto model = std::make_unique<GpuModel>(std::move(*made));
            renderer->keep_original(gpu, *model, [](std::string_view) { return true; });
            renderer->set_transform(gpu, *model, turns[w / 2]);
            model->transform = turns[w / 2];
            out.push_back(model.get());
            uploaded.push_back(std::move(model));
        }
        return out;
    }

    std::vector<ProbeCoefficients> coefficients() {
        std::vector<ProbeCoefficients> rows;
        const auto& baked = renderer->lighting->baked_probes;
        if (!baked) {
            ADD_FAILURE() << "no probes";
            return rows;
        }
        auto bytes = gpu::testing::read_texture(device, queue, baked->texture);
        EXPECT_TRUE(bytes) << bytes.error();
        if (!bytes) return rows;
        rows.resize(bytes->size() / 32);
        for (std::size_t p = 0; p < rows.size(); ++p) {
            for (std::size_t c = 0; c < 4; ++c) {
                for (std::size_t k = 0; k < 3; ++k) {
                    std::uint16_t h = 0;
                    std::memcpy(&h, bytes->data() + p * 32 + c * 8 + k * 2, 2);
                    rows[p][c][k] = half_to_float(h);
                }
            }
        }
        return rows;
    }

    zvk_testing::TempDir data_dir;
    std::optional<zvk_assets::vfs::Vfs> data_vfs;
    std::vector<std::unique_ptr<GpuModel>> uploaded;
};

TEST_F(ProbeTest, SwitchedOffBuildsNothing) {
    Renderer& r = make_renderer();
    r.bake_probes(gpu, {}, {0, 0, 0}, {1, 1, 1}, {2, 2, 2});
    EXPECT_EQ(r.lighting, nullptr);
}

TEST_F(ProbeTest, AUniformBoxIsBandZeroAndTheSkyProbeSeesTheClear) {
    Renderer& r = remastered();
    const RGBA grey{128, 160, 200, 255};
    const auto walls = box({grey, grey, grey, grey, grey, grey});
    r.bake_probes(gpu, walls, {-2, -1, -2}, {2, 1, 2}, {3, 2, 2});
    const auto rows = coefficients();
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(r.lighting->baked_probes->grid.sky_row, 12u);
    for (std::size_t p = 0; p < 12; ++p) {
        for (std::size_t k = 0; k < 3; ++k) {
            const float l = decoded(grey[k]);
            EXPECT_NEAR(rows[p][0][k], remaster::probe_mean_scale * l, 0.02 * remaster::probe_mean_scale * l)
                << p << " " << k;
            for (std::size_t c = 1; c < 4; ++c) EXPECT_LT(std::fabs(rows[p][c][k]), 0.01 * rows[p][0][k]) << p << c << k;
        }
    }
    for (std::size_t k = 0; k < 3; ++k) {
        const float clear = std::pow(static_cast<float>(r.clear_colour[k]), 2.2f);
        EXPECT_NEAR(rows[12][0][k], remaster::probe_mean_scale * clear, 0.02 * remaster::probe_mean_scale * clear);
    }
}

TEST_F(ProbeTest, ABrightWallTurnsTheLinearBandAsTheCpuProjects) {
    const RGBA dim{60, 60, 60, 255};
    const RGBA bright{250, 250, 250, 255};
    // (wall, coefficient, sign): +x drives 3 up, -x down; +y drives 1; +z drives 2.
    struct Case {
        std::size_t wall;
        std::size_t coefficient;
        float sign;
    };
    for (const Case& k : {Case{0, 3, 1}, Case{1, 3, -1}, Case{2, 1, 1}, Case{4, 2, 1}}) {
        SCOPED_TRACE(k.wall);
        uploaded.clear();
        Renderer& r = remastered();
        Walls colours{dim, dim, dim, dim, dim, dim};
        colours[k.wall] = bright;
        const auto walls = box(colours);
        const V3 lo{-2, -1, -3}, hi{2, 1, 3};
        r.bake_probes(gpu, walls, lo, hi, {2, 1, 2});
        const auto rows = coefficients();
        ASSERT_EQ(rows.size(), 5u);
        const auto layout = remaster::probe_layout(lo, hi, {2, 1, 2});
        for (std::size_t p = 0; p < 4; ++p) {
            const ProbeCoefficients want = expected(layout.places[p], colours);
            for (std::size_t c = 0; c < 4; ++c) {
                EXPECT_NEAR(rows[p][c][0], want[c][0], 0.02 * want[0][0]) << p << " " << c;
            }
            EXPECT_GT(k.sign * rows[p][k.coefficient][0], 0.05 * rows[p][0][0]) << p;
        }
        // At the box's centre only the bright wall's axis leans.
        const ProbeCoefficients centre = expected({0, 0, 0}, colours);
        for (std::size_t c = 1; c < 4; ++c) {
            if (c != k.coefficient) {
                EXPECT_LT(std::fabs(centre[c][0]), 0.01 * centre[0][0]) << c;
            }
        }
    }
}

// The look made neutral, so a linear colour below the tone curve's knee
// shows as its display value.
void neutral(remaster::Settings& look) {
    look.sun = 0;
    look.fill = 0;
    look.exposure = 1;
    look.temperature = 0;
    look.tint = {1, 1, 1};
    look.saturation = 1;
    look.contrast = 1;
    look.lift = {0, 0, 0};
    look.gamma = {1, 1, 1};
    look.gain = {1, 1, 1};
    look.vignette = 0;
    look.fog_density = 0;
    look.ao_strength = 0;
}

TEST_F(ProbeTest, ALitPlaneTakesItsAmbientFromTheProbes) {
    Renderer& r = remastered();
    neutral(r.look);
    r.lights.sun.colour = {0, 0, 0};
    // A lit white plane facing the camera at -z, and a bright wall at +x that keeps its colour.
    auto plane = renderer->upload_model(gpu, *data_vfs,
                                        models::model("plane", {models::old_material("plane", std::nullopt)},
                                                      {models::quad(-2, -2, 2, 2, 0, 0, true, RGBA{255, 255, 255, 255})}));
    auto wall = renderer->upload_model(
        gpu, *data_vfs,
        models::model("wall", {models::old_material("wall", std::nullopt)},
                      {models::quad(-5, -5, 5, 5, 3, 0, true, RGBA{255, 220, 120, 255}, true)}));
    ASSERT_TRUE(plane && wall);
    renderer->keep_original(gpu, *wall, [](std::string_view) { return true; });
    const std::array<float, 16> turn{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    renderer->set_transform(gpu, *wall, turn);
    wall->transform = turn;
    const std::vector<const GpuModel*> scene{&*plane, &*wall};

    const std::uint32_t size = 16;
    const gpu::Texture colour = device.create_texture(
        {"target", {size, size, 1}, 1, 1, gpu::TextureDimension::D2, r.target_format,
         gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    const gpu::Texture depth =
        device.create_texture({"depth", {size, size, 1}, 1, 1, gpu::TextureDimension::D2,
                               gpu::TextureFormat::Depth32Float,
                               gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
    const Camera camera{{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 2 * std::atan(0.2f), 1.0f, 100.0f};
    auto centre = [&] {
        r.draw(gpu, colour.create_view(), depth.create_view(), size, size, camera, scene);
        auto bytes = zvk_render::read_texture(gpu, colour, size, size);
        EXPECT_TRUE(bytes) << bytes.error();
        const std::size_t i = (std::size_t{size / 2} * size + size / 2) * 4;
        return bytes ? std::array<int, 3>{(*bytes)[i], (*bytes)[i + 1], (*bytes)[i + 2]} : std::array<int, 3>{};
    };
    auto expect_shown = [&](const std::array<int, 3>& got, const Rgb& linear) {
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], srgb_byte(linear[k]), 2) << k;
    };

    // Before a bake: the sky and ground ambient, mixed by the normal's y of 0.
    Rgb sky_ground{};
    for (std::size_t k = 0; k < 3; ++k) sky_ground[k] = (r.look.sky[k] + r.look.ground[k]) / 2;
    expect_shown(centre(), sky_ground);

    // One probe in front of the plane: every axis flat, so every point takes it.
    r.bake_probes(gpu, scene, {0, 0, -1}, {0, 0, -1}, {1, 1, 1});
    const auto rows = coefficients();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_GT(rows[0][3][0], 0.05 * rows[0][0][0]);  // the wall at +x
    r.look.probes = 0.8f;
    const auto& grid = r.lighting->baked_probes->grid;
    const Rgb e = remaster::probe_light(grid, rows, 0.8f, {0.1f, 0.1f, 0}, {0, 0, -1});
    for (float v : e) EXPECT_TRUE(std::isfinite(v) && v > 0.01f && v < 0.7f) << v;
    int apart = 0;
    for (std::size_t k = 0; k < 3; ++k) apart = std::max(apart, std::abs(srgb_byte(e[k]) - srgb_byte(sky_ground[k])));
    EXPECT_GT(apart, 5);
    expect_shown(centre(), e);

    r.look.probes = 0;
    expect_shown(centre(), sky_ground);
}

}  // namespace
}  // namespace zvk_render::testing
