// The remastered look's CPU side: the sun direction rule, the cascade fit
// and the uniforms laid out as the shaders read them.

#include "zvk_render/remaster/cascades.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "wgsl/wgsl.hpp"
#include "zvk_render/remaster/uniforms.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_render/shader_text.hpp"

namespace zvk_render::remaster {
namespace {

// A field of view of 1 radian and, unless told otherwise, a far plane beyond the shadow distances
// used here, so that the shadow distance sets the range.
Camera camera_at(V3 eye, V3 target, float far = 1000.0f) {
    Camera c;
    c.eye = eye;
    c.target = target;
    c.fov_y = 1.0f;
    c.near = 0.5f;
    c.far = far;
    return c;
}

TEST(SunDirection, DefaultTurnAndRaise) {
    Settings look;
    // A direction of zero length cannot be normalised, which is what brings in the default.
    Light zero{{1, 1, 1}, {0, 0, 0}};
    const V3 d = sun_direction(zero, look);
    EXPECT_FLOAT_EQ(d[0], 0.5025189f);
    EXPECT_FLOAT_EQ(d[1], 0.7035264f);
    EXPECT_FLOAT_EQ(d[2], 0.5025189f);

    // Below the horizon and unchanged while neither angle is set.
    Light low{{1, 1, 1}, {0, -2, 2}};
    // (0, -2, 2) has length 2 * sqrt(2), so its y becomes -sqrt(0.5). The lower limit on pitch
    // must not touch it here.
    const V3 kept = sun_direction(low, look);
    EXPECT_FLOAT_EQ(kept[1], -std::sqrt(0.5f));

    // The start is about 11 degrees up, so raising by 90 or -90 goes past both ends and must stop
    // at 89.9 and 1 degree.
    for (auto [raise, pitch] : {std::pair{90.0f, 1.569051f}, {-90.0f, 0.017453292f}}) {
        look.sun_raise = raise;
        const V3 r = sun_direction(Light{{1, 1, 1}, {1, 0.2f, 0.3f}}, look);
        EXPECT_NEAR(std::atan2(r[1], std::hypot(r[0], r[2])), pitch, 1e-6) << raise;
        EXPECT_NEAR(length(r), 1.0f, 1e-6);
    }
    look.sun_raise = 0;
    look.sun_turn = 90;
    const V3 t = sun_direction(Light{{1, 1, 1}, {1, 0, 0}}, look);
    // atan2(z, x) - 90 degrees: from +x to -z, pitch raised to its least.
    EXPECT_NEAR(t[0], 0, 1e-5);
    EXPECT_NEAR(t[2], -std::cos(0.017453292f), 1e-5);
}

TEST(FitCascades, FarEndsFollowTheNearerOfFarAndShadowDistance) {
    Settings look;
    look.shadow_distance = 320;
    // A far plane nearer than the shadow distance shortens the range, a farther one does not, and
    // NaN counts as having none. With 320 the slices end at 19.2, 80 and 320.
    for (auto [far, range] : {std::pair{100.0f, 100.0f}, {1000.0f, 320.0f}, {NAN, 320.0f}}) {
        const CascadeSet set = fit_cascades(camera_at({0, 5, -20}, {0, 0, 0}, far), 1.5f, {0, 1, 0}, look);
        EXPECT_FLOAT_EQ(set.far_ends[0], 0.06f * range);
        EXPECT_FLOAT_EQ(set.far_ends[1], 0.25f * range);
        EXPECT_FLOAT_EQ(set.far_ends[2], 1.0f * range);
    }
}

// The cascade's radius from its texel size.
float radius(const CascadeSet& set, int i) { return set.texels[i] * shadow_map_size / 2; }

TEST(FitCascades, RadiusInWholeUnitsAtLeastOne) {
    Settings look;
    // A slice of radius r: near == far ends chosen so the corners lie on a
    // square of half diagonal r around the centre.
    Camera c = camera_at({0, 0, 0}, {0, 0, 1});
    // A near end of 0 folds the first four corners into the eye, which leaves a pyramid whose
    // radius can be worked out by hand.
    c.near = 0.0f;
    c.fov_y = 2 * std::atan(1.0f);  // tan_v 1
    // Cascade 0 from 0 to 0.06 x range: corners (±d, ±d, d) at d = far end
    // and the eye; the centre (0, 0, d / 2).
    for (auto [r, want] : {std::pair{0.2f, 1.0f}, {10.3f, 11.0f}}) {
        // |corner - centre| = sqrt(2 d^2 + d^2 / 4) = 1.5 d.
        const float d = r / 1.5f;
        // Dividing by the first cascade's share puts its far end exactly at d. For a radius of
        // 10.3 that is d = 6.87 and a shadow distance of about 114.4, still nearer than the far
        // plane.
        look.shadow_distance = d / 0.06f;
        const CascadeSet set = fit_cascades(c, 1.0f, {0, 1, 0}, look);
        EXPECT_FLOAT_EQ(radius(set, 0), want) << r;
    }
}

TEST(FitCascades, LightUpVectorSwitchesAboveNinetyNineHundredths) {
    Settings look;
    const Camera c = camera_at({3, 4, -20}, {0, 0, 0});
    // One value on each side of the switch. The test below looks at the normalised direction
    // again, so it follows the same branch as the code even if rounding moves 0.99 slightly.
    for (float y : {0.995f, 0.99f}) {
        const V3 sun = *normalized(V3{std::sqrt(1 - y * y), y, 0});
        const CascadeSet set = fit_cascades(c, 1.0f, sun, look);
        // The view's x row is up x forward: with up (0, 1, 0) it has no y
        // part; with (0, 0, 1) it has no z part.
        const Mat4& m = set.matrices[0];
        // Matrices are stored by column, so elements 4 and 8 are the y and z parts of the first
        // row. Multiplying by the radius undoes the projection's scale, which makes the tolerance
        // the same for any cascade size.
        const float r = radius(set, 0);
        if (std::fabs(sun[1]) > 0.99f) {
            EXPECT_NEAR(m[8] * r, 0.0f, 1e-5) << y;
        } else {
            EXPECT_NEAR(m[4] * r, 0.0f, 1e-5) << y;
        }
    }
}

TEST(FitCascades, WorldOriginOnATexelCornerAndDepthRange) {
    Settings look;
    // A fixed seed, so a failure comes back with the same cameras on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-200, 200);
    for (int n = 0; n < 100; ++n) {
        const Camera c = camera_at({place(random), place(random) * 0.2f + 50, place(random)},
                                   {place(random), 0, place(random)});
        // Adding 1 to the height keeps the sun above the horizon and its direction from having
        // zero length.
        const V3 sun = *normalized(V3{place(random), std::fabs(place(random)) + 1, place(random)});
        const CascadeSet set = fit_cascades(c, 16.0f / 9, sun, look);
        for (int i = 0; i < 3; ++i) {
            const auto o = transform(set.matrices[i], {0, 0, 0, 1});
            for (float v : {o[0], o[1]}) {
                // Clip space from -1 to 1 spans 2048 texels, so one unit is 1024 of them. The
                // origin must land on a whole number; the tolerance covers float rounding in the
                // matrix product.
                const double texels = double{v} * 1024;
                EXPECT_NEAR(texels, std::round(texels), 2e-3) << n << " " << i;
            }
        }
    }
    // The centre, scene radius + r' from the light's eye, lies at depth
    // (scene radius + r') / (scene radius + 2 r').
    const Camera c = camera_at({0, 10, -30}, {0, 0, 0});
    const V3 sun{0, 1, 0};
    look.scene_radius = 100;
    const CascadeSet set = fit_cascades(c, 1.0f, sun, look);
    const float r = radius(set, 1);
    EXPECT_EQ(r, std::ceil(r));
    // Cascade 1's centre lies on the camera's axis halfway along its slice.
    const float mid = (0.06f * 320 + 0.25f * 320) / 2;
    // The mean of the eight corners lies on the axis at the mean of the two end depths, (19.2 +
    // 80) / 2 = 49.6, because the sideways parts cancel out.
    const V3 f = *normalized(sub(c.target, c.eye));
    const auto p = transform(set.matrices[1], {f[0] * mid, 10 + f[1] * mid, -30 + f[2] * mid, 1});
    EXPECT_NEAR(p[2], (100 + r) / (100 + 2 * r), 1e-4);
    // Not exactly 0, as fitting the origin to a texel corner may move the centre by up to half a
    // texel.
    EXPECT_NEAR(p[0], 0, 2.0 / 1024);
    EXPECT_NEAR(p[1], 0, 2.0 / 1024);
}

// A member as the C++ struct has it, to be held against the shader's own reflection.
struct Field {
    const char* name;
    std::size_t offset;
};

// Compares names and offsets one by one, so the fields must be listed in the shader's order. The
// count is asserted first because the loop indexes the shader's members by it.
void expect_layout(const wgsl::StructLayout& layout, std::uint32_t size, std::initializer_list<Field> fields) {
    EXPECT_EQ(layout.size, size);
    ASSERT_EQ(layout.members.size(), fields.size());
    std::size_t i = 0;
    for (const Field& f : fields) {
        EXPECT_EQ(layout.members[i].name, f.name);
        EXPECT_EQ(layout.members[i].offset, f.offset) << f.name;
        ++i;
    }
}

// Takes the name from the C++ member itself, so the struct and the shader have to spell it alike.
#define FIELD(type, name) Field{#name, offsetof(type, name)}

// The structs are copied to the GPU as raw bytes, so a member added or moved on one side only
// would make the shader read the wrong values. A change to either side has to be made in both, and
// in the sizes here.
TEST(Uniforms, LayoutsMatchTheShaders) {
    auto material = wgsl::load(std::string(remaster_wgsl) + "\n" + remaster_main_wgsl);
    ASSERT_TRUE(material) << material.error().text();
    const wgsl::StructLayout* frame = wgsl::find_struct(material->reflection, "Frame");
    ASSERT_TRUE(frame);
    expect_layout(*frame, 480,
                  {FIELD(Frame, view_proj), FIELD(Frame, eye), FIELD(Frame, sun_dir), FIELD(Frame, sun_colour),
                   FIELD(Frame, sky), FIELD(Frame, ground), FIELD(Frame, fill_dir), FIELD(Frame, fill_colour),
                   FIELD(Frame, baked), FIELD(Frame, cascades), FIELD(Frame, splits), FIELD(Frame, texels),
                   FIELD(Frame, probe_lo), FIELD(Frame, probe_step), FIELD(Frame, probe_count), FIELD(Frame, time)});

    auto composite = wgsl::load(std::string(common_wgsl) + "\n" + composite_wgsl);
    ASSERT_TRUE(composite) << composite.error().text();
    const wgsl::StructLayout* post = wgsl::find_struct(composite->reflection, "Post");
    ASSERT_TRUE(post);
    using CP = CompositePost;
    expect_layout(*post, 288,
                  {FIELD(CP, inv_view_proj), FIELD(CP, eye), FIELD(CP, sun_dir), FIELD(CP, sun_colour),
                   FIELD(CP, fog_colour), FIELD(CP, fog), FIELD(CP, tone), FIELD(CP, rect), FIELD(CP, ao),
                   FIELD(CP, sky), FIELD(CP, grade), FIELD(CP, tint), FIELD(CP, lift), FIELD(CP, gamma),
                   FIELD(CP, gain)});
    // Only has to load; no struct of it is compared. The shadow shader at the end is treated the
    // same way.
    auto ssao = wgsl::load(std::string(common_wgsl) + "\n" + ssao_wgsl);
    ASSERT_TRUE(ssao) << ssao.error().text();

    auto present = wgsl::load(std::string(post_wgsl) + "\n" + present_wgsl);
    ASSERT_TRUE(present) << present.error().text();
    // This shader has a Post of its own, matched by PassPost and smaller than the composite's
    // struct of the same name.
    const wgsl::StructLayout* pass = wgsl::find_struct(present->reflection, "Post");
    ASSERT_TRUE(pass);
    expect_layout(*pass, 176,
                  {FIELD(PassPost, inv_view_proj), FIELD(PassPost, eye), FIELD(PassPost, rect), FIELD(PassPost, size),
                   FIELD(PassPost, time), FIELD(PassPost, params), FIELD(PassPost, engine)});
    auto shadow = wgsl::load(shadow_wgsl);
    ASSERT_TRUE(shadow) << shadow.error().text();
}

// Reads a float by its byte offset, as the shader would. Copying the bytes avoids reading the
// struct through a pointer of another type.
float at(const void* bytes, std::size_t offset) {
    float v;
    std::memcpy(&v, static_cast<const std::uint8_t*>(bytes) + offset, 4);
    return v;
}

TEST(Uniforms, FrameValues) {
    Renderer r;
    // The direction has length 5 and becomes (0, 0.6, 0.8). The colour is multiplied by the
    // strength of 2 and by the tint: 0.5 * 2 * 1 = 1, 0.25 * 2 * 0.5 = 0.25 and 1 * 2 * 2 = 4.
    r.lights.sun = {{0.5f, 0.25f, 1.0f}, {0, 3, 4}};
    // A fill light without a direction stays at zero, unlike the sun, which takes a default. Its
    // colour is scaled by the fill strength of 0.5.
    r.lights.fill = {{1, 1, 1}, {0, 0, 0}};
    r.look.sun = 2;
    r.look.sun_tint = {1, 0.5f, 2};
    r.look.fill = 0.5f;
    r.look.shadow_strength = 0.3f;
    r.look.lightmaps = 0.6f;
    r.time = 4.5f;
    r.image_format = gpu::TextureFormat::Rgba8Unorm;
    CascadeSet set;
    set.far_ends = {1, 2, 3};
    set.texels = {0.1f, 0.2f, 0.3f};
    // One marked element in the last matrix shows that all three arrive in place. It is found at
    // 192 + 2 * 64 + 7 * 4 = 348.
    set.matrices[2][7] = 9;
    const Frame f = frame_values(r, Mat4{}, {1, 2, 3}, set, nullptr);
    const void* b = &f;
    // Pairs of byte offset and the four floats expected there. Some fourth components carry a
    // setting of their own: 0.3 after the far ends is the shadow strength, and 0.6 after the texel
    // sizes is the lightmaps value.
    const std::array<std::pair<std::size_t, std::array<float, 4>>, 10> want{{
        {64, {1, 2, 3, 1}},
        {80, {0, 0.6f, 0.8f, 0}},
        {96, {1, 0.25f, 4, 0}},
        {144, {0, 0, 0, 0}},
        {160, {0.5f, 0.5f, 0.5f, 0}},
        {176, {0.7f, 0.85f, 1, 1}},
        {384, {1, 2, 3, 0.3f}},
        {400, {0.1f, 0.2f, 0.3f, 0.6f}},
        {416, {0, 0, 0, 0}},
        {464, {4.5f, 0, 0, 0}},
    }};
    for (const auto& [offset, values] : want) {
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(at(b, offset + 4 * k), values[k]) << offset << " " << k;
    }
    EXPECT_FLOAT_EQ(at(b, 192 + 2 * 64 + 7 * 4), 9);
    EXPECT_FLOAT_EQ(at(b, 432), 1);  // probe_step without probes

    // An sRGB image format leaves textures decoded by the sampler.
    r.image_format = gpu::TextureFormat::Rgba8UnormSrgb;
    // The same member was 1 with the plain format above, at offset 176 + 8.
    EXPECT_FLOAT_EQ(frame_values(r, Mat4{}, {}, set, nullptr).baked[2], 0);
    // Probes with a gain of 0 are not used.
    ProbeGrid grid{{1, 2, 3, 1}, {4, 4, 4, 0}, {2, 2, 2, 0}, 3};
    // The fourth component of probe_lo tells whether probes are used: 1 with a grid and the
    // default gain, 0 once the gain is 0, even though the grid is still passed.
    EXPECT_FLOAT_EQ(frame_values(r, Mat4{}, {}, set, &grid).probe_lo[3], 1);
    r.look.probes = 0;
    EXPECT_FLOAT_EQ(frame_values(r, Mat4{}, {}, set, &grid).probe_lo[3], 0);
}

TEST(Uniforms, CompositeAndPassValues) {
    Renderer r;
    r.target_format = gpu::TextureFormat::Rgba8Unorm;
    // Far above what is allowed, to show that the sample count is held to 64.
    r.look.ao_samples = 4000000000u;
    Camera c = camera_at({0, 0, -5}, {0, 0, 0});
    const Mat4 vp = c.view_proj(2);
    const CompositePost p = composite_values(r, c, vp, {10, 20, 200, 100}, true, nullptr);
    // Set only when the caller asks for it and the target is not sRGB. The two calls further down
    // change one condition each, and either is enough to give 0.
    EXPECT_EQ(p.tone[1], 1);
    EXPECT_EQ(p.ao[3], 64);
    // The height in pixels of something one unit tall at depth 1: 100 / (2 * tan(0.5)) is about
    // 91.5. It uses the rectangle's height, not its width.
    EXPECT_FLOAT_EQ(p.ao[2], 100 / (2 * std::tan(0.5f)));
    EXPECT_EQ(p.sky[0], 0);
    EXPECT_EQ(p.sky[1], 0);
    // The inverse takes a clip point back to the world.
    const auto clip = transform(vp, {1, 2, 3, 1});
    // The full four-component clip point goes back through the inverse, so no division by w is
    // needed to recover (1, 2, 3).
    const auto back = transform(p.inv_view_proj, clip);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], k + 1.0f, 1e-4);
    EXPECT_EQ(composite_values(r, c, vp, {0, 0, 1, 1}, false, nullptr).tone[1], 0);
    r.target_format = gpu::TextureFormat::Rgba8UnormSrgb;
    EXPECT_EQ(composite_values(r, c, vp, {0, 0, 1, 1}, true, nullptr).tone[1], 0);
    const PassPost pass = pass_values(r, c, vp, {0, 0, 8, 4}, 16, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    // The third component of size is one over the width of 16, not of the 8-wide rectangle.
    EXPECT_EQ(pass.size[2], 1.0f / 16);
    // The eight parameters are laid out as two rows of four, so the last value is the fourth of
    // the second row.
    EXPECT_EQ(pass.params[1][3], 8);
    EXPECT_EQ(pass.engine[0], 0);
}

}  // namespace
}  // namespace zvk_render::remaster
