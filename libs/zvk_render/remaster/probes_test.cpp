// The light probes' CPU side: the grid, the faces, the bake's sun cascade,
// and the spherical-harmonic projection and lookup the shaders mirror.

#include "zvk_render/remaster/probes.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace zvk_render::remaster {
namespace {

// Carries a world point through the matrix and divides by w, giving the position the rasteriser
// would see. w is not checked for zero, so the point must not lie on the eye's plane.
std::array<float, 3> ndc(const Mat4& m, const V3& p) {
    const auto c = transform(m, {p[0], p[1], p[2], 1});
    return {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
}

TEST(ProbeLayout, CountsOfZeroAreOneProbeAtLo) {
    // A count of 0 is raised to 1 on each axis, which leaves one grid probe at lo plus the sky
    // probe at the box's centre, here (1+5)/2, (2+4)/2, (3+11)/2.
    const ProbeLayout l = probe_layout({1, 2, 3}, {5, 4, 11}, {0, 0, 0});
    EXPECT_EQ(l.counts, (std::array<std::uint32_t, 3>{1, 1, 1}));
    ASSERT_EQ(l.places.size(), 2u);
    EXPECT_EQ(l.places[0], (V3{1, 2, 3}));
    EXPECT_EQ(l.places[1], (V3{3, 3, 7}));
    // With a single probe on an axis there is no gap to measure, so the step is the box's full
    // extent: 5-1, 4-2 and 11-3.
    EXPECT_EQ(l.grid.step, (Vec4{4, 2, 8, 0}));
    EXPECT_EQ(l.grid.sky_row, 1u);
}

TEST(ProbeLayout, XFastestThenYThenZWithTheSkyProbeLast) {
    const ProbeLayout l = probe_layout({0, 10, -4}, {4, 12, 0}, {3, 2, 2});
    // 3 x 2 x 2 grid probes and the sky probe make 13.
    ASSERT_EQ(l.places.size(), 13u);
    for (std::uint32_t k = 0; k < 2; ++k) {
        for (std::uint32_t j = 0; j < 2; ++j) {
            for (std::uint32_t i = 0; i < 3; ++i) {
                const V3 want{2.0f * i, 10 + 2.0f * j, -4 + 4.0f * k};
                // The index must match the order the lookup uses for its rows. The last grid
                // probe, i=2, j=1, k=1, lands at 2 + 3 * (1 + 2 * 1) = 11, just before the sky row
                // at 12.
                EXPECT_EQ(l.places[i + 3 * (j + 2 * k)], want) << i << j << k;
            }
        }
    }
    EXPECT_EQ(l.places[12], (V3{2, 11, -2}));
    EXPECT_EQ(l.grid.lo, (Vec4{0, 10, -4, 1}));
    // Probes sit on both ends of an axis, so the step is the extent over count - 1: 4/2, 2/1 and
    // 4/1.
    EXPECT_EQ(l.grid.step, (Vec4{2, 2, 4, 0}));
    EXPECT_EQ(l.grid.count, (Vec4{3, 2, 2, 0}));
    EXPECT_EQ(l.grid.sky_row, 12u);
}

TEST(ProbeFaces, EachFaceLooksAlongItsDirectionWithItsUp) {
    const V3 place{5, -3, 7};
    for (std::size_t f = 0; f < 6; ++f) {
        const Mat4 m = face_view_proj(place, f);
        const ProbeFace& face = probe_faces[f];
        // A point straight ahead must land in the middle of the face, at a depth strictly between
        // the near and far planes.
        const auto ahead = ndc(m, add(place, scale(face.direction, 10)));
        EXPECT_NEAR(ahead[0], 0, 1e-5) << f;
        EXPECT_NEAR(ahead[1], 0, 1e-5) << f;
        EXPECT_GT(ahead[2], 0) << f;
        EXPECT_LT(ahead[2], 1) << f;
        const auto up = ndc(m, add(place, add(scale(face.direction, 10), face.up)));
        EXPECT_NEAR(up[0], 0, 1e-5) << f;
        // One unit up at a distance of 10 gives 1 / (10 * tan(half angle)). That is 0.1 only for a
        // 90 degree view, which six faces need to cover the sphere without gaps or overlap.
        EXPECT_NEAR(up[1], 0.1, 1e-5) << f;
        // Depth 0 at the near plane, 1 at the far one.
        EXPECT_NEAR(ndc(m, add(place, scale(face.direction, 0.25f)))[2], 0, 1e-5) << f;
        EXPECT_NEAR(ndc(m, add(place, scale(face.direction, 4000)))[2], 1, 1e-4) << f;
    }
    const ProbeBake bake = probe_bake_values();
    EXPECT_EQ(bake.size, (std::array<std::uint32_t, 4>{16, 0, 0, 0}));
    // The inverse takes the centre of face 0 back along +x.
    const auto h = transform(bake.inv_faces[0], {0, 0, 1, 1});
    // Only the sign of x matters here, since a texel's direction does not depend on how far out
    // the point lies.
    EXPECT_GT(h[0] / h[3], 0);
    EXPECT_NEAR(h[1] / h[3], 0, 1e-2);
    EXPECT_NEAR(h[2] / h[3], 0, 1e-2);
}

// Texels are stored face after face, 256 to a face. The 16 must agree with the size in
// probe_bake_values.
std::vector<Rgb> uniform_faces(const Rgb& colour) { return std::vector<Rgb>(6 * 16 * 16, colour); }

// Overwrites one whole face in place. Face 5 covers texels 1280 to 1535, so a face of 6 or more
// would write past the end.
void brighten(std::vector<Rgb>& faces, std::size_t face, const Rgb& colour) {
    for (std::size_t t = 0; t < 256; ++t) faces[face * 256 + t] = colour;
}

TEST(ProbeProjection, UniformRadianceIsBandZeroOnly) {
    const Rgb l{0.5f, 1.0f, 2.0f};
    const ProbeCoefficients c = project_probe(uniform_faces(l), probe_bake_values());
    for (int ch = 0; ch < 3; ++ch) {
        // The tolerance is relative, because the integral over the sphere is a sum over a finite
        // number of texels.
        EXPECT_NEAR(c[0][ch], probe_mean_scale * l[ch], 0.02 * probe_mean_scale * l[ch]) << ch;
        // Opposite directions cancel in the linear band, so equal light from all sides leaves
        // almost nothing there.
        for (int b = 1; b < 4; ++b) EXPECT_LT(std::fabs(c[b][ch]), 0.01 * c[0][ch]) << b << ch;
    }
}

TEST(ProbeProjection, ABrightFaceTurnsTheLinearBandTowardsIt) {
    // (face, the coefficient it drives, its sign): the linear band runs y, z, x.
    struct Case {
        std::size_t face;
        // An index into the coefficients, where 0 is the constant band and so is not used here.
        int coefficient;
        float sign;
    };
    // Faces come in opposite pairs that drive the same coefficient with opposite signs: 0 and 1
    // for x, 2 and 3 for y, 4 and 5 for z.
    for (const Case& k : {Case{0, 3, 1}, Case{1, 3, -1}, Case{2, 1, 1}, Case{3, 1, -1}, Case{4, 2, 1}, Case{5, 2, -1}}) {
        // The dim base cancels in the linear band, so what is measured there comes from the bright
        // face alone.
        std::vector<Rgb> faces = uniform_faces({0.2f, 0.2f, 0.2f});
        brighten(faces, k.face, {3, 3, 3});
        const ProbeCoefficients c = project_probe(faces, probe_bake_values());
        for (int b = 1; b < 4; ++b) {
            if (b == k.coefficient) {
                // Multiplying by the expected sign lets one comparison serve both faces of a pair.
                EXPECT_GT(k.sign * c[b][0], 0.1 * c[0][0]) << k.face;
            } else {
                // A face is symmetric about its own axis, so its light cancels along the other
                // two.
                EXPECT_LT(std::fabs(c[b][0]), 0.01 * c[0][0]) << k.face << " " << b;
            }
        }
    }
}

// With the linear band at zero, the looked-up light does not depend on the normal.
ProbeCoefficients flat(float v) { return {Rgb{v, v, v}, Rgb{}, Rgb{}, Rgb{}}; }

TEST(ProbeLookup, InterpolatesClampsAndTakesSingleAxesAsOneProbe) {
    // Two probes along x, one along y and z: light 1 at x = 0, 3 at x = 10.
    const ProbeLayout l = probe_layout({0, 0, 0}, {10, 5, 5}, {2, 1, 1});
    // One row for each grid probe, then the sky row. Its 100 is far from the other values, so it
    // would show at once if the grid lookup blended it in.
    const std::vector<ProbeCoefficients> rows{flat(1), flat(3), flat(100)};
    const V3 up{0, 1, 0};
    // The constant spherical-harmonic basis function, 1 / (2 * sqrt(pi)), which scales band zero
    // in the lookup.
    const float unit = 0.282095f;
    // Halfway between the probes, the light is 0.5 * 1 + 0.5 * 3 = 2.
    EXPECT_NEAR(probe_light(l.grid, rows, 1, {5, 0, 0}, up)[0], 2 * unit, 1e-5);
    // x clamps to the first probe, while y and z have one probe each and so cannot change the
    // result.
    EXPECT_NEAR(probe_light(l.grid, rows, 1, {-50, 9, -9}, up)[0], 1 * unit, 1e-5);
    EXPECT_NEAR(probe_light(l.grid, rows, 1, {50, 3, 9}, up)[0], 3 * unit, 1e-5);
    // The third argument scales the light: the first probe's 1 becomes 2.
    EXPECT_NEAR(probe_light(l.grid, rows, 2, {0, 0, 0}, up)[0], 2 * unit, 1e-5);

    // A box flat in y has a step of 0 there: one probe, finite light.
    const ProbeLayout thin = probe_layout({0, 4, 0}, {10, 4, 10}, {2, 3, 2});
    // An extent of 0 over two gaps gives a step of 0, and dividing a position by it would give NaN
    // or infinity.
    EXPECT_EQ(thin.grid.step[1], 0);
    std::vector<ProbeCoefficients> many(13, flat(1));
    many[0] = flat(5);
    // The index works out to 1, the second x probe in the first y and z layer. Both x probes there
    // hold 5 and the other rows hold 1, so a result of 5 at x = 5 shows that no other y layer was
    // blended in.
    many[1 + 2 * (0 + 3 * 0)] = flat(5);
    // On the flat plane, below it and above it.
    for (float y : {4.0f, 0.0f, 9.0f}) {
        const Rgb e = probe_light(thin.grid, many, 1, {5, y, 0}, up);
        EXPECT_TRUE(std::isfinite(e[0]));
        EXPECT_NEAR(e[0], 5 * unit, 1e-5) << y;
    }
}

TEST(ProbeLookup, TheLinearBandFollowsTheNormalAndNeverGoesNegative) {
    const ProbeLayout l = probe_layout({0, 0, 0}, {1, 1, 1}, {1, 1, 1});
    // Only coefficient 3, the x one, is set in the linear band. There is no sky row, so the lookup
    // must not read one.
    const std::vector<ProbeCoefficients> rows{{Rgb{1, 1, 1}, Rgb{}, Rgb{}, Rgb{3, 3, 3}}};
    const float toward = probe_light(l.grid, rows, 1, {0, 0, 0}, {1, 0, 0})[0];
    // The 2/3 is the linear band's weight relative to band zero after a cosine lobe is applied.
    // The sum is about 0.2821 + 0.9772 = 1.2593.
    EXPECT_NEAR(toward, 0.282095f + (2.0f / 3) * 0.488603f * 3, 1e-5);
    // Facing away, the same terms give 0.2821 - 0.9772, which is negative and must be clamped to
    // exactly 0.
    EXPECT_EQ(probe_light(l.grid, rows, 1, {0, 0, 0}, {-1, 0, 0})[0], 0);
}

TEST(SceneBounds, TransformedCastersOnlyAndFiniteOnes) {
    const V3 lo{-1, -1, -1}, hi{1, 1, 1};
    GpuModel moved;
    // The matrix is stored by columns, so the translation sits in elements 12 to 14. This one
    // doubles x and then moves it by 10.
    moved.transform = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    moved.bounds = {{0, 0, 0}, {1, 2, 3}};
    GpuModel sky = moved;
    sky.casts_shadow = false;
    // If this model were counted, the upper x would reach about 1000.
    sky.transform[12] = 1000;
    GpuModel lost = moved;
    lost.transform[13] = std::numeric_limits<float>::infinity();
    GpuModel unbounded = moved;
    unbounded.bounds.reset();

    const std::vector<const GpuModel*> all{&moved, &sky, &lost, &unbounded};
    const auto [a, b] = scene_bounds(all, lo, hi);
    // x runs from 0 * 2 + 10 to 1 * 2 + 10. The fallback box must not be merged in, or the lower
    // corner would be -1.
    EXPECT_EQ(a, (V3{10, 0, 0}));
    EXPECT_EQ(b, (V3{12, 2, 3}));
    // With no usable caster left, the given box comes back unchanged.
    const std::vector<const GpuModel*> none{&sky, &lost, &unbounded};
    const auto [c, d] = scene_bounds(none, lo, hi);
    EXPECT_EQ(c, lo);
    EXPECT_EQ(d, hi);
}

TEST(SceneCascade, CoversTheBoxFromTheSun) {
    const V3 lo{0, 0, 0}, hi{40, 10, 20};
    const V3 sun = normalized({0.3f, 0.8f, 0.2f}).value();
    const CascadeSet set = scene_cascade(lo, hi, sun);
    // Half the diagonal, sqrt(2100) / 2 or about 22.9: the radius of the sphere round the box,
    // which covers it whatever the sun's direction.
    const float r = length(sub(hi, lo)) / 2;
    for (int i = 0; i < 3; ++i) {
        // One projection fills all three cascade slots, so the choice of slot makes no difference.
        EXPECT_EQ(set.matrices[i], set.matrices[0]);
        EXPECT_FLOAT_EQ(set.far_ends[i], 8.507059e37f);
        EXPECT_FLOAT_EQ(set.texels[i], 2 * r / 2048);
    }
    const auto centre = ndc(set.matrices[0], {20, 5, 10});
    EXPECT_NEAR(centre[0], 0, 1e-5);
    EXPECT_NEAR(centre[1], 0, 1e-5);
    EXPECT_NEAR(centre[2], 0.5, 1e-5);
    // The bits of k pick the corner: k = 5 takes hi in x and z and lo in y, giving (40, 0, 20).
    for (int k = 0; k < 8; ++k) {
        const auto p = ndc(set.matrices[0], {(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]});
        // x and y span -1 to 1, but depth spans 0 to 1, so it is measured from 0.5 with half the
        // reach.
        for (int a = 0; a < 3; ++a) EXPECT_LE(std::fabs(p[a] - (a == 2 ? 0.5f : 0)), a == 2 ? 0.5f : 1.0f);
    }
    // A sun straight overhead still gives a finite matrix.
    const CascadeSet overhead = scene_cascade(lo, hi, {0, 1, 0});
    // A view basis built with a vertical up vector has a zero cross product when the sun is
    // vertical too, and normalising that would spread NaN through the matrix.
    for (float v : overhead.matrices[0]) EXPECT_TRUE(std::isfinite(v));
    // A tiny box still has a radius of 1.
    EXPECT_FLOAT_EQ(scene_cascade(lo, lo, sun).texels[0], 2.0f / 2048);
}

}  // namespace
}  // namespace zvk_render::remaster
