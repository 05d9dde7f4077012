// The light probes' bake on the software driver with the validation layer,
// against the CPU projection of what each probe sees.

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gpu/test_support.hpp"
#include "testing/model_builder.hpp"
#include "testing/render_fixture.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_render/remaster/culling.hpp"
#include "zvk_render/remaster/lighting.hpp"
#include "zvk_render/remaster/probes.hpp"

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

// A white sphere of smooth normals, wound as the builder's quads are
// (clockwise seen from outside), with a vertex at its point nearest -z.
zvk_assets::model::Mesh sphere(const V3& centre, float radius) {
    constexpr int stacks = 16, slices = 32;
    constexpr float pi = 3.14159265f;
    zvk_assets::model::Mesh mesh;
    mesh.normals.emplace();
    for (int i = 0; i <= stacks; ++i) {
        const float theta = pi * static_cast<float>(i) / stacks;
        for (int j = 0; j <= slices; ++j) {
            const float phi = 2 * pi * static_cast<float>(j) / slices - pi / 2;
            const zvk_assets::model::Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                                            std::sin(theta) * std::sin(phi)};
            mesh.positions.push_back({centre[0] + radius * n[0], centre[1] + radius * n[1], centre[2] + radius * n[2]});
            mesh.normals->push_back(n);
            mesh.uvs.push_back({static_cast<float>(j) / slices, static_cast<float>(i) / stacks});
        }
    }
    for (std::uint32_t i = 0; i < stacks; ++i) {
        for (std::uint32_t j = 0; j < slices; ++j) {
            const std::uint32_t a = i * (slices + 1) + j, b = a + 1, c = b + slices + 1, d = a + slices + 1;
            mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
        }
    }
    mesh.colors = std::vector<RGBA>(mesh.positions.size(), RGBA{255, 255, 255, 255});
    return mesh;
}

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

std::array<int, 3> pixel(const std::vector<std::uint8_t>& bytes, std::uint32_t size, std::uint32_t x,
                         std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * size + x) * 4;
    return {bytes.at(i), bytes.at(i + 1), bytes.at(i + 2)};
}

void expect_shown(const std::array<int, 3>& got, const Rgb& linear) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], srgb_byte(linear[k]), 2) << k;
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

    // Six two-sided walls at +-`half` keeping their original colours, so
    // shading adds nothing; marked as sky when asked.
    std::vector<const GpuModel*> box(const Walls& walls, float half = 5, bool sky = false) {
        // Column-major: the quad's plane z = +-5 turned onto x = +-5, y = +-5 or left.
        const std::array<std::array<float, 16>, 3> turns{{{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1},
                                                          {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1},
                                                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
        std::vector<const GpuModel*> out;
        for (std::size_t w = 0; w < 6; ++w) {
            const float z = w % 2 == 0 ? half : -half;
            auto made = renderer->upload_model(
                gpu, *data_vfs,
                models::model("wall", {models::old_material("wall", std::nullopt)},
                              {models::quad(-half, -half, half, half, z, 0, true, walls[w], true)}));
            EXPECT_TRUE(made) << made.error();
            if (!made) continue;
            auto model = std::make_unique<GpuModel>(std::move(*made));
            renderer->keep_original(gpu, *model, [](std::string_view) { return true; });
            if (sky) renderer->set_sky(gpu, *model);
            renderer->set_transform(gpu, *model, turns[w / 2]);
            model->transform = turns[w / 2];
            out.push_back(model.get());
            uploaded.push_back(std::move(model));
        }
        return out;
    }

    // The picture of `scene` from `camera` in a square target of `size`.
    std::vector<std::uint8_t> draw(const Camera& camera, const std::vector<const GpuModel*>& scene,
                                   std::uint32_t size) {
        const gpu::Texture colour = device.create_texture(
            {"target", {size, size, 1}, 1, 1, gpu::TextureDimension::D2, renderer->target_format,
             gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
        const gpu::Texture depth =
            device.create_texture({"depth", {size, size, 1}, 1, 1, gpu::TextureDimension::D2,
                                   gpu::TextureFormat::Depth32Float,
                                   gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
        renderer->draw(gpu, colour.create_view(), depth.create_view(), size, size, camera, scene);
        auto bytes = zvk_render::read_texture(gpu, colour, size, size);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? std::move(*bytes) : std::vector<std::uint8_t>(std::size_t{size} * size * 4);
    }

    const GpuModel* upload(const zvk_assets::model::Model& model) {
        auto made = renderer->upload_model(gpu, *data_vfs, model);
        EXPECT_TRUE(made) << made.error();
        uploaded.push_back(std::make_unique<GpuModel>(made ? std::move(*made) : GpuModel{}));
        return uploaded.back().get();
    }

    const GpuModel* white_sphere(const V3& centre, float radius) {
        return upload(models::model("ball", {models::old_material("ball", std::nullopt)}, {sphere(centre, radius)}));
    }

    // A remastered renderer in the neutral look without the sun, and a box
    // of dim walls but a bright one at +x: the walls.
    std::vector<const GpuModel*> bright_wall_room() {
        Renderer& r = remastered();
        neutral(r.look);
        r.lights.sun.colour = {0, 0, 0};
        const RGBA dim{60, 60, 60, 255};
        const RGBA bright{250, 230, 180, 255};
        return box({bright, dim, dim, dim, dim, dim});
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
    // A bright wall of unequal channels, so a channel mixed up shows.
    const RGBA dim{60, 60, 60, 255};
    const RGBA bright{250, 190, 120, 255};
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
            for (std::size_t ch = 0; ch < 3; ++ch) {
                for (std::size_t c = 0; c < 4; ++c) {
                    EXPECT_NEAR(rows[p][c][ch], want[c][ch], 0.02 * want[0][ch]) << p << " " << c << " " << ch;
                }
                EXPECT_GT(k.sign * rows[p][k.coefficient][ch], 0.05 * rows[p][0][ch]) << p << " " << ch;
            }
        }
        // At the box's centre only the bright wall's axis leans.
        const ProbeCoefficients centre = expected({0, 0, 0}, colours);
        for (std::size_t c = 1; c < 4; ++c) {
            if (c != k.coefficient) {
                for (std::size_t ch = 0; ch < 3; ++ch)
                    EXPECT_LT(std::fabs(centre[c][ch]), 0.01 * centre[0][ch]) << c << " " << ch;
            }
        }
    }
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

    const Camera camera{{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 2 * std::atan(0.2f), 1.0f, 100.0f};
    auto centre = [&] { return pixel(draw(camera, scene, 16), 16, 8, 8); };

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

TEST_F(ProbeTest, TheSkyProbeSeesTheSkyAloneAndEveryGridProbeTheCasters) {
    Renderer& r = remastered();
    const RGBA dim{90, 90, 90, 255};
    const RGBA blue{60, 120, 230, 255};
    // The sky box around the casters' box: only the casters are in the grid
    // probes' sight, only the sky in the sky probe's.
    auto list = box({dim, dim, dim, dim, dim, dim});
    const auto sky = box({blue, blue, blue, blue, blue, blue}, 20, true);
    list.insert(list.end(), sky.begin(), sky.end());
    r.bake_probes(gpu, list, {-2, -1, -2}, {2, 1, 2}, {2, 1, 2});
    const auto rows = coefficients();
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t p = 0; p < 5; ++p) {
        const RGBA& seen = p == 4 ? blue : dim;
        const float gain = p == 4 ? r.look.sky_gain : 1.0f;
        for (std::size_t k = 0; k < 3; ++k) {
            const float want = remaster::probe_mean_scale * decoded(seen[k]) * gain;
            EXPECT_NEAR(rows[p][0][k], want, 0.02 * want) << p << " " << k;
        }
    }
}

// Leaving out of each face what its view cannot show must change no texel:
// a bake that culls matches, bit for bit, one where nothing can be culled.
TEST_F(ProbeTest, LeavingOutWhatAFaceCannotSeeChangesNoProbe) {
    Renderer& r = remastered();
    neutral(r.look);
    r.lights.sun.colour = {0, 0, 0};
    auto scene = box({RGBA{40, 40, 40, 255}, RGBA{50, 50, 50, 255}, RGBA{60, 60, 60, 255}, RGBA{70, 70, 70, 255},
                      RGBA{80, 80, 80, 255}, RGBA{90, 90, 90, 255}});
    // Small coloured cards round the probes, many across a face's edge;
    // every third is placed by `set_transform` alone, so only the GPU's
    // matrix says where it is.
    for (int i = 0; i < 60; ++i) {
        const float x = -4.0f + static_cast<float>((i * 7) % 17) * 0.5f;
        const float y = -3.0f + static_cast<float>((i * 5) % 13) * 0.5f;
        const float z = -4.0f + static_cast<float>((i * 11) % 19) * 0.45f;
        const auto c = static_cast<std::uint8_t>(40 + (i * 37) % 200);
        auto made = renderer->upload_model(
            gpu, *data_vfs,
            models::model("card", {models::old_material("card", std::nullopt)},
                          {models::quad(x, y, x + 0.6f, y + 0.4f, z, 0, true, RGBA{c, 255, static_cast<std::uint8_t>(255 - c), 255}, true)}));
        ASSERT_TRUE(made) << made.error();
        auto model = std::make_unique<GpuModel>(std::move(*made));
        renderer->keep_original(gpu, *model, [](std::string_view) { return true; });
        if (i % 3 == 0) renderer->set_transform(gpu, *model, std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.3f, 0, -0.5f, 1});
        scene.push_back(model.get());
        uploaded.push_back(std::move(model));
    }
    const V3 lo{-2, -1, -2}, hi{2, 1, 2};
    const std::array<std::uint32_t, 3> counts{3, 2, 3};

    // The scene must give the culling something to leave out.
    const remaster::ProbeLayout layout = remaster::probe_layout(lo, hi, counts);
    std::size_t left_out = 0;
    for (const V3& place : layout.places) {
        for (const GpuModel* model : scene) {
            const auto box = remaster::drawn_box(*model);
            if (box) left_out += 6 - std::popcount(remaster::faces_seeing(place, *box));
        }
    }
    EXPECT_GT(left_out, layout.places.size() * 6 * 20);

    r.bake_probes(gpu, scene, lo, hi, counts);
    const auto culled = coefficients();
    for (auto& model : uploaded) model->vertices_rewritten = true;
    r.bake_probes(gpu, scene, lo, hi, counts);
    const auto whole = coefficients();
    ASSERT_EQ(culled.size(), whole.size());
    for (std::size_t p = 0; p < culled.size(); ++p) {
        for (std::size_t c = 0; c < 4; ++c) {
            for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(culled[p][c][k], whole[p][c][k]) << p << " " << c << " " << k;
        }
    }
}

// Full fog of one colour over a plane that keeps its colour: what is
// shown is the fog's colour mixed with the sky probe's mean by `fog_sky`.
TEST_F(ProbeTest, TheFogTakesTheSkyProbeAndASecondBakeReplacesTheFirst) {
    Renderer& r = remastered();
    neutral(r.look);
    r.lights.sun.colour = {0, 0, 0};
    r.look.fog_density = 100;
    r.look.fog_max = 1;
    r.look.fog_start = 0;
    r.look.fog_falloff = 0;
    r.look.fog_colour = {0.2f, 0.1f, 0.05f};
    const GpuModel* plane = upload(models::model("plane", {models::old_material("plane", std::nullopt)},
                                                 {models::quad(-2, -2, 2, 2, 0, 0, true, RGBA{255, 255, 255, 255})}));
    renderer->keep_original(gpu, *uploaded.back(), [](std::string_view) { return true; });
    const Camera camera{{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 2 * std::atan(0.2f), 1.0f, 100.0f};
    auto shown = [&] { return pixel(draw(camera, {plane}, 16), 16, 8, 8); };
    auto fogged = [&](const Rgb& sky) {
        Rgb out{};
        for (std::size_t k = 0; k < 3; ++k)
            out[k] = r.look.fog_colour[k] * (1 - r.look.fog_sky) + sky[k] * r.look.fog_sky;
        return out;
    };
    const auto sky_mean = [](const ProbeCoefficients& row) {
        return Rgb{row[0][0] / remaster::probe_mean_scale, row[0][1] / remaster::probe_mean_scale,
                   row[0][2] / remaster::probe_mean_scale};
    };
    // No probes: no sky term, the fog's own colour.
    expect_shown(shown(), r.look.fog_colour);

    // Each bake replaces the last: the texture, the counts and the sky row together.
    struct Bake {
        RGBA sky;
        V3 lo, hi;
        std::array<std::uint32_t, 3> counts;
    };
    for (const Bake& b : {Bake{{230, 140, 40, 255}, {-2, -1, -2}, {2, 1, 2}, {3, 2, 2}},
                          Bake{{40, 200, 90, 255}, {-1, 0, 0}, {1, 0, 0}, {2, 1, 1}}}) {
        SCOPED_TRACE(b.counts[0]);
        // The grid probes see dim casters, so only the sky row holds the sky.
        const RGBA dim{20, 20, 20, 255};
        auto list = box({dim, dim, dim, dim, dim, dim});
        const auto sky_box = box({b.sky, b.sky, b.sky, b.sky, b.sky, b.sky}, 20, true);
        list.insert(list.end(), sky_box.begin(), sky_box.end());
        r.bake_probes(gpu, list, b.lo, b.hi, b.counts);
        const std::uint32_t sky_row = b.counts[0] * b.counts[1] * b.counts[2];
        const auto& grid = r.lighting->baked_probes->grid;
        EXPECT_EQ(grid.sky_row, sky_row);
        EXPECT_EQ(grid.count, (remaster::Vec4{static_cast<float>(b.counts[0]), static_cast<float>(b.counts[1]),
                                              static_cast<float>(b.counts[2]), 0}));
        const auto rows = coefficients();
        ASSERT_EQ(rows.size(), sky_row + 1);
        const Rgb sky = sky_mean(rows[sky_row]);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(sky[k], decoded(b.sky[k]), 0.02 * decoded(b.sky[k]) + 1e-3);
        // Weights other than one half, so a swapped mix shows.
        for (const float weight : {0.25f, 1.0f}) {
            r.look.fog_sky = weight;
            expect_shown(shown(), fogged(sky));
        }
    }
}

// The bake overwrites cascade 0 with its whole-scene light; the draw after
// it fits and draws its own again.
TEST_F(ProbeTest, TheFirstDrawAfterABakeShowsTheSameShadows) {
    const Camera camera{{0, 0, -10}, {0, 0, 0}, {0, 1, 0}, 2 * std::atan(0.2f), 1.0f, 100.0f};
    auto picture = [&](bool bake) {
        uploaded.clear();
        Renderer& r = remastered();
        r.lights.sun.direction = {1, 0, -1};
        r.look.shadow_strength = 1;
        r.look.probes = 0;
        const RGBA grey{200, 200, 200, 255};
        const GpuModel* wall = upload(models::model("wall", {models::old_material("wall", std::nullopt)},
                                                    {models::quad(-2, -2, 2, 2, 0, 0, true, grey)}));
        const GpuModel* square = upload(models::model("square", {models::old_material("square", std::nullopt)},
                                                      {models::quad(-0.5f, -0.5f, 0.5f, 0.5f, -1, 0, true, grey)}));
        const std::vector<const GpuModel*> scene{wall, square};
        if (bake) r.bake_probes(gpu, scene, {-30, -30, -30}, {30, 30, 30}, {2, 2, 2});
        return draw(camera, scene, 64);
    };
    const auto never = picture(false);
    const auto baked = picture(true);
    // The square's shadow falls on the wall's left.
    EXPECT_LT(pixel(never, 64, 16, 32)[1] + 20, pixel(never, 64, 56, 32)[1]);
    ASSERT_EQ(never.size(), baked.size());
    for (std::size_t i = 0; i < never.size(); ++i) {
        ASSERT_NEAR(int{baked[i]}, int{never[i]}, 1) << "pixel " << i / 4 % 64 << ", " << i / 4 / 64;
    }
}

// The match scene's grid in a box flat in y: the lookup on the GPU agrees
// with the CPU's from the read-back coefficients between probes.
TEST_F(ProbeTest, TheMatchScenesGridInABoxFlatInY) {
    const auto walls = bright_wall_room();
    Renderer& r = *renderer;
    r.look.probes = 0.8f;
    const V3 centre{1, 0, 0.5f};
    std::vector<const GpuModel*> scene = walls;
    scene.push_back(white_sphere(centre, 1));
    r.bake_probes(gpu, walls, {-4, 0, -4}, {4, 0, 4}, {9, 3, 7});
    const auto rows = coefficients();
    ASSERT_EQ(rows.size(), 190u);
    const auto& grid = r.lighting->baked_probes->grid;
    EXPECT_EQ(grid.sky_row, 189u);
    for (const ProbeCoefficients& row : rows) {
        for (const Rgb& c : row) {
            for (float v : c) ASSERT_TRUE(std::isfinite(v));
        }
    }
    // The sphere's point nearest the camera, between probes in x and z.
    const Camera camera{{1, 0, -4}, centre, {0, 1, 0}, 2 * std::atan(0.05f), 0.5f, 100.0f};
    const Rgb e = remaster::probe_light(grid, rows, 0.8f, {1, 0, -0.5f}, {0, 0, -1});
    for (float v : e) EXPECT_TRUE(std::isfinite(v) && v > 0.01f) << v;
    expect_shown(pixel(draw(camera, scene, 16), 16, 8, 8), e);
}

// A grid of two probes in x and one in y and z over a box that is not flat:
// a point beyond the grid in x takes the edge probe, and the one-probe
// axes do not interpolate. The GPU agrees with the CPU's lookup of the
// read-back coefficients.
TEST_F(ProbeTest, BeyondTheGridAndAlongAOneProbeAxisTheLookupAgreesWithTheCpu) {
    const auto walls = bright_wall_room();
    Renderer& r = *renderer;
    r.look.probes = 0.8f;
    const V3 lo{-2, -1, -1}, hi{2, 1, 1};
    r.bake_probes(gpu, walls, lo, hi, {2, 1, 1});
    const auto rows = coefficients();
    ASSERT_EQ(rows.size(), 3u);
    const auto& grid = r.lighting->baked_probes->grid;
    const V3 towards{0, 0, -1};
    const auto light = [&](const V3& at) { return remaster::probe_light(grid, rows, 0.8f, at, towards); };
    // The two grid probes differ, so taking the wrong one shows.
    int apart = 0;
    const Rgb west = light({-2, -1, -1}), east = light({2, -1, -1});
    for (std::size_t k = 0; k < 3; ++k) apart = std::max(apart, std::abs(srgb_byte(west[k]) - srgb_byte(east[k])));
    ASSERT_GT(apart, 5);
    struct Case {
        const char* what;
        V3 point;  // the sphere's point nearest the camera
        V3 same;   // where the CPU's lookup gives the same
    };
    for (const Case& c : {Case{"beyond the grid in x", {3.5f, 0.3f, -0.4f}, {2, -1, -1}},
                          Case{"along the one-probe axes", {0.5f, 0.9f, 0.8f}, {0.5f, -1, -1}}}) {
        SCOPED_TRACE(c.what);
        const Rgb e = light(c.point);
        const Rgb want = light(c.same);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(std::isfinite(e[k]) && e[k] > 0.01f) << e[k];
            EXPECT_FLOAT_EQ(e[k], want[k]) << k;
        }
        const V3 centre{c.point[0], c.point[1], c.point[2] + 1};
        uploaded.resize(walls.size());
        std::vector<const GpuModel*> scene = walls;
        scene.push_back(white_sphere(centre, 1));
        const Camera camera{{c.point[0], c.point[1], -4}, centre, {0, 1, 0}, 2 * std::atan(0.05f), 0.5f, 100.0f};
        expect_shown(pixel(draw(camera, scene, 16), 16, 8, 8), e);
    }
}

// Pictures a reviewer opens from the tree: a lit sphere in the box with a
// bright +x wall, in the sky and ground ambient and then in the probes'.
TEST_F(ProbeTest, PicturesOfTheLitSphereBeforeAndAfterTheBake) {
    const auto walls = bright_wall_room();
    Renderer& r = *renderer;
    std::vector<const GpuModel*> scene = walls;
    scene.push_back(white_sphere({0, 0, 0}, 1.5f));
    const Camera camera{{0, 0, -4.5f}, {0, 0, 0}, {0, 1, 0}, 2 * std::atan(0.5f), 0.5f, 100.0f};
    const auto before = draw(camera, scene, 64);
    EXPECT_EQ(match_golden("probes_sphere_before", 64, 64, before), std::nullopt);
    r.bake_probes(gpu, walls, {-3, -3, -3}, {3, 3, 3}, {3, 3, 3});
    const auto after = draw(camera, scene, 64);
    EXPECT_EQ(match_golden("probes_sphere_after", 64, 64, after), std::nullopt);
    // The sphere's side towards the bright wall is the brighter one only after the bake.
    EXPECT_NEAR(pixel(before, 64, 50, 32)[0], pixel(before, 64, 14, 32)[0], 2);
    EXPECT_GT(pixel(after, 64, 50, 32)[0], pixel(after, 64, 14, 32)[0] + 20);
}

}  // namespace
}  // namespace zvk_render::testing
