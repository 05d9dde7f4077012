/*
 * Builds a stadium's scenery from formulas and hands it to the sink as model files and texture
 * banks. Mesh builders make the ground, water, stands, walls and sky dome, which model_of_meshes
 * packs into one model, while the picture functions paint the canvases that canvas_bank turns into
 * banks. The two halves meet by name: a model lists a texture such as "grass", and its pixels go
 * out as grass.fsh in the same folder. The shared oval sizes at the top keep ground, water and
 * stands edge to edge, so change them together. The hoop's model and bank are returned to the
 * caller instead of written.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "testing/fpm_writer.hpp"
#include "testing/game_data/areas.hpp"
#include "testing/game_data/mesh.hpp"
#include "testing/game_data/paint.hpp"
#include "testing/game_data/scenery.hpp"
#include "zvk_sim/shooting.hpp"

namespace zvk_testing::game_data {
namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;

// The ground's texture spans this box; the pitch is the oval inside it.
constexpr float kGroundX = 130, kGroundZ = 60;
// The stands rise in tiers from this oval outwards.
constexpr float kStandX = 136, kStandZ = 66;
constexpr int kTiers = 6;
// Six tiers of 6 out and 4 up end 36 beyond the first oval and 24 high, which is where stand_walls
// starts its back wall.
constexpr float kTierStep = 6, kTierRise = 4;

// The angle is the ellipse's parameter: 0 gives +x and a quarter turn +z. Points at equal steps
// are therefore not equally spaced unless a equals b.
V3 on_oval(float a, float b, float angle, float y) { return {a * std::cos(angle), y, b * std::sin(angle)}; }

// A flat ring between two ovals (the inner one of size 0 gives a disc),
// facing up, textured by the place's position in the ground box.
void oval_band(Mesh& m, std::array<float, 2> inner, std::array<float, 2> outer, float y, int rings, int segments) {
    // Indices count from here, so a band can be added to a mesh that already holds vertices.
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        const float a = inner[0] + (outer[0] - inner[0]) * t, b = inner[1] + (outer[1] - inner[1]) * t;
        // The last column repeats the first one's place, giving segments + 1 vertices a row, so
        // the triangles below need no wrap-around.
        for (int s = 0; s <= segments; ++s) {
            const V3 p = on_oval(a, b, kTau * static_cast<float>(s) / static_cast<float>(segments), y);
            m.vertices.push_back({p, {0, 1, 0}, {(p[0] + kGroundX) / (2 * kGroundX), (p[2] + kGroundZ) / (2 * kGroundZ)}, 0});
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const std::uint32_t i = first + static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
            // This corner order makes the cross product of the edges point to +y, matching the
            // stored normal. With an inner oval of size 0, the other triangle of each innermost
            // cell shrinks to nothing.
            m.triangles.push_back({i, i + row + 1, i + row});
            m.triangles.push_back({i, i + 1, i + row + 1});
        }
}

// Mown stripes across the pitch, its oval, centre line and circle, and a
// goal circle round each end's hoops.
Canvas pitch_picture() {
    Canvas c(512, 256, {52, 120, 48, 255});
    // Pixels per unit of ground: about 1.97 along x and 2.13 along z. Chalk marks are placed in
    // ground units and scaled by these.
    const float sx = 512 / (2 * kGroundX), sz = 256 / (2 * kGroundZ);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            const float wx = static_cast<float>(x) / sx - kGroundX, wz = static_cast<float>(y) / sz - kGroundZ;
            const float e = (wx / 118) * (wx / 118) + (wz / 48) * (wz / 48);
            // The floor matters left of the centre: wx = -4 gives -1 and a dark stripe, wx = 4
            // gives 0 and a light one. A bare cast would turn both into 0 and make the middle
            // stripe twice as wide.
            const bool light = static_cast<int>(std::floor(wx / 9)) % 2 == 0;
            c.at(x, y) = e > 1 ? Rgba{70, 110, 50, 255} : light ? Rgba{70, 160, 62, 255} : Rgba{56, 140, 52, 255};
        }
    // Grain goes on before the chalk, so the lines stay an even colour.
    c.grain(0.12f, 42);
    const Rgba chalk{235, 240, 235, 255};
    const auto ring = [&](float cx, float cz, float a, float b) {
        // On the largest ring, 720 steps put the discs at most about 1.9 pixels apart, less than
        // their 2.2 pixel width, so the line has no gaps.
        for (int k = 0; k < 720; ++k) {
            const float t = kTau * static_cast<float>(k) / 720;
            c.disc((cx + a * std::cos(t) + kGroundX) * sx, (cz + b * std::sin(t) + kGroundZ) * sz, 1.1f, chalk);
        }
    };
    ring(0, 0, 112.5f, 42.5f);
    ring(0, 0, 10, 10);
    // Centres at 97.5 with radius 15 reach 112.5, just touching the ends of the pitch's oval.
    for (float end : {-97.5f, 97.5f}) ring(end, 0, 15, 15);
    c.line(kGroundX * sx, (kGroundZ - 42.5f) * sz, kGroundX * sx, (kGroundZ + 42.5f) * sz, 2.2f, chalk);
    c.disc(kGroundX * sx, kGroundZ * sz, 2.5f, chalk);
    return c;
}

// Tiles without a seam: the waves fit twice across the 64 pixels and their sideways bend fits once
// down them.
Canvas water_picture() {
    Canvas c(64, 64, {40, 90, 140, 255});
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            c.at(x, y) = mix({30, 80, 130, 255}, {90, 150, 190, 255},
                             0.5f + 0.5f * std::sin(static_cast<float>(x) * kTau / 32 + std::sin(static_cast<float>(y) * kTau / 64) * 2));
    return c;
}

// Rows of seated supporters: a head over a coloured body, the two teams'
// colours and a few others, on dark seats.
Canvas crowd_picture() {
    Canvas c(256, 64, {70, 72, 84, 255});
    const Rgba colours[] = {{200, 30, 35, 255}, {235, 235, 230, 255}, {30, 60, 180, 255}, {235, 235, 230, 255},
                            {200, 30, 35, 255}, {30, 60, 180, 255}, {230, 190, 50, 255}, {60, 140, 70, 255}};
    const Rgba skins[] = {{226, 176, 142, 255}, {190, 130, 95, 255}, {120, 80, 55, 255}, {240, 200, 170, 255}};
    for (int row = 0; row < 8; ++row)
        for (int seat = 0; seat < 42; ++seat) {
            const auto r = static_cast<std::uint32_t>(row), s = static_cast<std::uint32_t>(seat);
            // The hash's last argument differs for each choice, so a seat's emptiness, body, skin,
            // arm and height are picked separately.
            if (hash01(r, s, 1) < 0.08f) continue;  // an empty seat
            // Sitting, leaning or standing: the rows do not line up.
            const float x = static_cast<float>(seat) * 6.1f + 3 + (row % 2) * 3.0f,
                        y = static_cast<float>(row) * 8 + 2 - std::floor(hash01(r, s, 5) * 3);
            // The remainder keeps the index inside the table even if the hash came to exactly 1.
            const Rgba body = colours[static_cast<std::size_t>(hash01(r, s, 2) * 8) % 8];
            c.rect(static_cast<int>(x) - 2, static_cast<int>(y) + 3, static_cast<int>(x) + 2, static_cast<int>(y) + 8, body);
            c.disc(x, y + 2, 1.6f, skins[static_cast<std::size_t>(hash01(r, s, 3) * 4) % 4]);
            if (hash01(r, s, 4) < 0.25f) c.line(x + 2, y + 4, x + 3, y, 1, body);  // a waving arm
        }
    return c;
}

// Concrete for the stands' walls with a band of boards at the front.
Canvas stand_picture() {
    Canvas c(64, 64, {150, 150, 155, 255});
    c.grain(0.15f, 8);
    // The coloured bands fill rows 0 to 43 and bare concrete the rest. stand_walls splits the
    // picture at v = 0.7, row 44.8, so moving these bands means changing that too.
    c.rect(0, 0, 64, 20, {200, 30, 35, 255});
    c.rect(0, 20, 64, 24, {240, 240, 240, 255});
    c.rect(0, 24, 64, 44, {30, 60, 180, 255});
    return c;
}

Canvas sky_picture() {
    Canvas c(256, 128, {0, 0, 0, 255});
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const float t = static_cast<float>(y) / 127;  // 0 at the zenith, 1 at the horizon
            Rgba sky = mix({60, 110, 200, 255}, {190, 215, 240, 255}, t * t);
            // Soft clouds in a band above the horizon.
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            float cloud = smooth_noise(fx, fy, 32, 8, 1) * 0.6f + smooth_noise(fx, fy, 12, 21, 2) * 0.3f +
                          smooth_noise(fx, fy, 5, 51, 3) * 0.1f;
            // Noise under 0.45 gives clear sky and about 0.78 full cloud. The second factor peaks
            // at t = 0.65, is nil above t = 0.25 and still 0.125 at the horizon.
            cloud = std::clamp((cloud - 0.45f) * 3, 0.0f, 1.0f) * std::clamp(1 - std::fabs(t - 0.65f) * 2.5f, 0.0f, 1.0f);
            c.at(x, y) = mix(sky, {250, 250, 252, 255}, cloud);
        }
    return c;
}

// Part i is drawn with number i, its place in the texture list, so both lists must be in the same
// order. The second half of each pair holds the draw flags.
std::vector<std::uint8_t> model_of_meshes(std::vector<std::string> textures, const std::vector<std::pair<Mesh, std::uint32_t>>& parts) {
    fpm::Model model;
    for (auto& t : textures) model.textures.push_back({std::move(t), 0, kRepeatUV});
    fpm::Child child;
    for (std::uint32_t i = 0; i < parts.size(); ++i) {
        const auto d = draws_of(parts[i].first, i, {}, parts[i].second);
        child.draws.insert(child.draws.end(), d.begin(), d.end());
    }
    model.groups.push_back({{std::move(child)}});
    return fpm::write(model);
}

// The tiered stands all round: risers and treads, the crowd on both.
Mesh crowd_tiers() {
    Mesh m;
    constexpr int segments = 96;
    for (int tier = 0; tier < kTiers; ++tier) {
        const float k = static_cast<float>(tier) * kTierStep, y = static_cast<float>(tier) * kTierRise;
        for (int s = 0; s < segments; ++s) {
            const float a0 = kTau * static_cast<float>(s) / segments, a1 = kTau * static_cast<float>(s + 1) / segments;
            // A v of 0.375 is 24 of the picture's 64 pixels, three rows of supporters on each
            // riser and again on each tread.
            const UvRect uv{static_cast<float>(s) * 0.12f, 0, static_cast<float>(s + 1) * 0.12f, 0.375f};
            const V3 lo0 = on_oval(kStandX + k, kStandZ + k, a0, y), lo1 = on_oval(kStandX + k, kStandZ + k, a1, y);
            const V3 hi0 = lo0 + V3{0, kTierRise, 0}, hi1 = lo1 + V3{0, kTierRise, 0};
            // The tread ends where the next tier's riser begins: tier 0 ends at 142 by 72 and
            // height 4, exactly tier 1's start.
            const V3 back0 = on_oval(kStandX + k + kTierStep, kStandZ + k + kTierStep, a0, y + kTierRise);
            const V3 back1 = on_oval(kStandX + k + kTierStep, kStandZ + k + kTierStep, a1, y + kTierRise);
            // Both faces look in towards the pitch.
            m.quad(lo0, lo1, hi1, hi0, 0, uv);
            m.quad(hi0, hi1, back1, back0, 0, uv);
        }
    }
    return m;
}

Mesh stand_walls() {
    Mesh m;
    constexpr int segments = 96;
    const float top = static_cast<float>(kTiers) * kTierRise, out = static_cast<float>(kTiers) * kTierStep;
    for (int s = 0; s < segments; ++s) {
        const float a0 = kTau * static_cast<float>(s) / segments, a1 = kTau * static_cast<float>(s + 1) / segments;
        // The boards at the pitch's edge, and the back wall over the top tier.
        const V3 f0 = on_oval(kStandX - 0.5f, kStandZ - 0.5f, a0, 0), f1 = on_oval(kStandX - 0.5f, kStandZ - 0.5f, a1, 0);
        // The boards stand half a unit inside the first riser, so the two surfaces do not
        // coincide. A u of 0 to 3 is a whole number of repeats, so neighbouring segments join
        // cleanly.
        m.quad(f0, f1, f1 + V3{0, 2.5f, 0}, f0 + V3{0, 2.5f, 0}, 0, {0, 0, 3, 0.7f});
        const V3 b0 = on_oval(kStandX + out, kStandZ + out, a0, top), b1 = on_oval(kStandX + out, kStandZ + out, a1, top);
        m.quad(b0, b1, b1 + V3{0, 8, 0}, b0 + V3{0, 8, 0}, 0, {0, 0.7f, 3, 1});
    }
    return m;
}

// A dome from a little below the horizon to the zenith, its gradient and clouds.
void write_sky(Sink& sink, const std::string& gfx) {
    Mesh sky;
    std::vector<std::array<float, 2>> profile;
    constexpr float radius = 1500;
    for (int i = 0; i <= 10; ++i) {
        // Elevations run from -9 to 90 degrees in steps of 9.9, so the dome's lower edge lies
        // about 235 below the ground's level.
        const float el = (-0.1f + 1.1f * static_cast<float>(i) / 10) * std::numbers::pi_v<float> / 2;
        profile.push_back({radius * std::sin(el), radius * std::cos(el)});
    }
    // Rounding leaves the cosine at the zenith slightly off zero; a radius of exactly 0 closes the
    // dome.
    profile.back()[1] = 0;
    // The v range is reversed because the profile starts at the bottom, while row 0 of the picture
    // is the zenith.
    sky.lathe({0, 0, 0}, {0, 1, 0}, profile, 0, {0, 1, 3, 0}, 32);
    sink.put(gfx + "sky.fpm", model_of_meshes({"sky"}, {{sky, kTwoSided}}));
    sink.put(gfx + "sky.fsh", canvas_bank("sky", sky_picture()));
}

}  // namespace

void write_stadium_models(Sink& sink, const std::string& gfx, bool stands) {
    Mesh ground;
    oval_band(ground, {0, 0}, {kGroundX, kGroundZ}, 0, 12, 64);
    sink.put(gfx + "grass.fsh", canvas_bank("gras", pitch_picture()));
    write_sky(sink, gfx);
    // Without stands, the same stadium.fpm name gets a model of the ground alone, and only the
    // grass and sky banks are written.
    if (!stands) {
        sink.put(gfx + "stadium.fpm", model_of_meshes({"grass"}, {{ground, 0}}));
        return;
    }
    Mesh water;
    oval_band(water, {kGroundX, kGroundZ}, {kStandX, kStandZ}, -0.2f, 1, 96);
    // oval_band maps to the ground's box, which would stretch the picture; this repeats it every 8
    // units instead.
    for (auto& v : water.vertices) v.uv = {v.position[0] / 8, v.position[2] / 8};
    // A pole under each hoop, down to the ground.
    Mesh poles;
    for (const auto& hoop : zvk_sim::shooting::hoops(1, 20)) {
        const V3 at{static_cast<float>(hoop.pos[0]), static_cast<float>(hoop.pos[1]), static_cast<float>(hoop.pos[2])};
        // The pole stops one hoop radius below the hoop's centre, meeting the bottom of the ring
        // that hoop_model makes.
        poles.capsule(V3{at[0], 0, at[2]}, at - V3{0, kHoopRadius, 0}, 0.35f, 0.2f, 0, {0, 0, 1, 0.2f}, 10);
    }
    sink.put(gfx + "stadium.fpm",
             model_of_meshes({"grass", "water", "stand", "pole", "crowd"},
                             {{ground, 0}, {water, 0}, {stand_walls(), kTwoSided}, {poles, 0}, {crowd_tiers(), 0}}));
    sink.put(gfx + "water.fsh", canvas_bank("watr", water_picture()));
    sink.put(gfx + "stand.fsh", canvas_bank("stan", stand_picture()));
    sink.put(gfx + "crowd.fsh", canvas_bank("crwd", crowd_picture()));
    Canvas pole(16, 16, {225, 225, 230, 255});
    pole.grain(0.1f, 4);
    sink.put(gfx + "pole.fsh", canvas_bank("pole", pole));
}

void write_england(Sink& sink) {
    const std::string gfx = "stadium/england/gfx/";
    // This call also writes crowd.fsh, the bank for the "crowd" texture that crowdbox.fpm names
    // below.
    write_stadium_models(sink, gfx, true);
    // The front end shows the crowd alone before the stadium.
    sink.put(gfx + "crowdbox.fpm", model_of_meshes({"crowd"}, {{crowd_tiers(), 0}}));
}

std::vector<std::uint8_t> hoop_model() {
    Mesh ring;
    // The ring is centred on the origin with its axis along x, the pitch's length, so its opening
    // faces down the pitch.
    ring.torus({0, 0, 0}, {1, 0, 0}, kHoopRadius, 0.16f, 0, {0, 0, 6, 1}, 32, 8);
    fpm::Model model;
    model.textures = {{"hoop", 0, kRepeatUV}};
    model.groups.push_back({{fpm::Child{draws_of(ring, 0), 0}}});
    return fpm::write(model);
}

std::vector<std::uint8_t> hoop_bank() {
    Canvas c(32, 16, {225, 180, 50, 255});
    for (int x = 0; x < 32; x += 8) c.rect(x, 0, x + 2, 16, {180, 130, 30, 255});
    // Painted after the upright stripes, so the bright band runs unbroken across them.
    c.rect(0, 6, 32, 10, {250, 220, 110, 255});
    return canvas_bank("hoop", c);
}

}  // namespace zvk_testing::game_data
