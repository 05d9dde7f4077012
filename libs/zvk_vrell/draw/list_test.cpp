/*
 * Tests the fit and pin arithmetic, list merging and lookups, slot binding and the matrix
 * conventions. Expected numbers are mostly worked out by hand, while the matrix tests build
 * references in double precision with their own product and compare them with the float results.
 * The 4 x 4 results are read column by column, so the index order in the checks decides whether a
 * matrix or its transpose is expected.
 */
#include "zvk_vrell/draw/list.hpp"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "zvk_vrell/draw/fit.hpp"
#include "zvk_vrell/layer/layer.hpp"
#include "zvk_vrell/place.hpp"
#include "zvk_vrell/spline.hpp"

namespace {

using namespace zvk_vrell::draw;
namespace place = zvk_vrell::place;

using M3 = std::array<std::array<double, 3>, 3>;

// The zeroed start of `out` matters because the loop adds into it.
M3 mul(const M3& a, const M3& b) {
    M3 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) out[r][c] += a[r][k] * b[k][c];
    return out;
}

}  // namespace

TEST(DrawFit, FourThreeAndArea) {
    const Fit square = Fit::four_three(640, 480);
    EXPECT_EQ(square.min, (F2{0, 0}));
    EXPECT_EQ(square.max, (F2{512, 512}));
    const Fit wide = Fit::four_three(1920, 1080);
    EXPECT_NEAR(wide.min[0], -85.33f, 0.01f);
    EXPECT_NEAR(wide.max[0], 597.33f, 0.01f);
    EXPECT_EQ(wide.min[1], 0.0f);
    EXPECT_EQ(wide.max[1], 512.0f);
    // The shown width is 682.67 units, so the square's 512 take 1920 * 512 / 682.67 = 1440 pixels.
    // The height is not extended and keeps its 1080.
    EXPECT_EQ(wide.area(1920, 1080), (std::pair<std::uint32_t, std::uint32_t>{1440, 1080}));
    const Fit tall = Fit::four_three(480, 640);
    EXPECT_EQ(tall.min[0], 0.0f);
    EXPECT_LT(tall.min[1], 0.0f);
    EXPECT_EQ(Fit::four_three(0, 0).max, Fit::four_three(1, 1).max);
    // A size of 0 gives 0 pixels, which area() raises to 1.
    EXPECT_EQ(Fit::four_three(0, 0).area(0, 0), (std::pair<std::uint32_t, std::uint32_t>{1, 1}));
    const Fit broken{{0, 0}, {0, 512}};  // a zero-wide fit gives infinity, saturated
    EXPECT_EQ(broken.area(10, 10).first, 4294967295u);
}

TEST(DrawFit, MovedPinsAndScales) {
    const Moved root;
    const F2 pos{100, 50}, extend{40, 0};
    struct Case {
        std::uint32_t mode;
        float factor;
        float x;  // where pos.x lands
    };
    // With 40 units of extension, mode 1 moves 100 to 60 and mode 2 to 140. Mode 3 runs from one
    // to the other, so factor 0.5 leaves it at 100. Mode 4 scales the distance to the centre 256
    // by 1.15625, which gives 75.625.
    for (const Case& c : {Case{0, 0, 100}, Case{1, 0, 60}, Case{2, 0, 140}, Case{3, 0.5f, 100}, Case{3, 1.0f, 140},
                          Case{4, 0, 256 + (100 - 256) * (592.0f / 512.0f)}}) {
        Adjust a;
        a.pin_x = c.mode;
        a.fx = c.factor;
        const Xf xf = root.with(a, pos, extend).xf();
        EXPECT_NEAR(pos[0] * xf.scale[0] + xf.offset[0], c.x, 1e-3) << c.mode;
    }
    Adjust stretch;
    stretch.pin_x = 4;
    // With no extension the stretch factor is exactly 1, so the identity check can be exact.
    EXPECT_TRUE(root.with(stretch, pos, {0, 0}).xf().is_identity());

    // A pinned parent stops the child's own pin; scale acts about the object's position.
    Adjust left;
    left.pin_x = 1;
    left.offset = {3, 4};
    const Moved parent = root.with(left, pos, extend);
    EXPECT_EQ(parent.pinned, kPinnedX);
    Adjust right;
    right.pin_x = 2;
    right.pin_y = 2;
    right.scale = 2.0f;
    // The child asks for right pins on both axes, but x is already pinned by the parent and keeps
    // its -40. Only y takes the new pin of +10.
    const Moved child = parent.with(right, pos, {40, 10});
    EXPECT_EQ(child.pinned, kPinnedX | kPinnedY);
    EXPECT_EQ(child.offset, (F2{3, 4}));
    EXPECT_EQ(child.pin_offset, (F2{-40, 10}));
    const Xf xf = child.xf();
    // Scale 2 about x = 100 adds a shift of -100, so 2 * 100 - 100 - 40 = 60: the object's own
    // position moves by the pin alone. The inherited offset (3, 4) does not enter.
    EXPECT_EQ(pos[0] * xf.scale[0] + xf.offset[0], 100.0f - 40.0f);
    EXPECT_EQ(pos[1] * xf.scale[1] + xf.offset[1], 50.0f + 10.0f);
}

TEST(DrawList, AppendLookupsAndIdentity) {
    DrawList a;
    a.particles.assign(30, 1);
    a.camera = 5;
    DrawList b;
    b.particles.assign(5, 2);
    b.sprites.resize(2);
    b.xfs = {{7, Xf{{2, 2}, {0, 0}}}, {7, Xf{{3, 3}, {0, 0}}}};
    zvk_vrell::wipe::WipeRecord w;
    w.layer = 9;
    w.mask[0] = 77;
    b.wipes = {w};
    a.append(b);
    EXPECT_EQ(a.particles.size(), kMaxParticles);
    // Of the 35 particles the last 3 are cut, so two from `b` remain at the end.
    EXPECT_EQ(a.particles.back(), 2u);
    // `b` has no camera, so the one already set stays.
    EXPECT_EQ(a.camera, 5u);
    EXPECT_EQ(a.sprites.size(), 2u);
    DrawList c;
    c.camera = 8;
    a.append(c);
    EXPECT_EQ(a.camera, 8u);
    // Object 7 is listed twice, and the first transform is the one found.
    EXPECT_EQ(a.xf_of(7).scale[0], 2.0f);
    EXPECT_TRUE(a.xf_of(8).is_identity());
    // The comparison is exact: negative zero equals zero, but even 1e-9 is no longer identity.
    EXPECT_TRUE((Xf{{1, 1}, {-0.0f, 0}}).is_identity());
    EXPECT_FALSE((Xf{{1, 1}, {0, 1e-9f}}).is_identity());
    ASSERT_TRUE(a.wipe(9));
    EXPECT_EQ((*a.wipe(9)->first)[0], 77);
    EXPECT_FALSE(a.wipe(10));
}

TEST(DrawBind, WritesOnlyChangesAndCentres) {
    zvk_vrell::layer::Object o;
    o.set_slot(0xD8, 2);
    const TexRef tex{42, 0x1234, 3};
    // The size packs width 65 low and height 33 high. Halves round down to 32 and 16, and their
    // negatives appear below as 0xFFE0 and 0xFFF0.
    EXPECT_TRUE(bind_sprite(o, tex, 65 | (33u << 16)));
    EXPECT_EQ(o.slot(0xFF00), 0x80000000u | (3u << 23));
    EXPECT_EQ(o.slot(0xFF04), 42u);
    EXPECT_EQ(o.slot(0xFF08), 65u | (33u << 16));
    EXPECT_EQ(o.slot(0xD2), 0xFFE0u);
    EXPECT_EQ(o.slot(0xD4), 0xFFF0u);
    // A marker value: if the next call wrote the offsets again, the 1 would be gone.
    o.set_slot(0xD2, 1);
    EXPECT_FALSE(bind_sprite(o, tex, 10));  // the same image at another size is no change
    EXPECT_EQ(o.slot(0xD2), 1u);
    EXPECT_EQ(o.slot(0xFF08), 65u | (33u << 16));
    // The frame is part of the tag, so the same id with another frame counts as a change.
    EXPECT_TRUE(bind(o, TexRef{42, 0x1234, 4}));
    zvk_vrell::layer::Object plain;
    EXPECT_TRUE(bind_sprite(plain, tex, 65 | (33u << 16)));
    // Without the centring slot no offsets are created.
    EXPECT_FALSE(plain.slots.has(0xD2));
}

TEST(DrawMatrices, WorldQuaternionsAndEuler) {
    // A fixed seed makes a failure repeatable. Four normal samples scaled to unit length cover
    // rotations without favouring a direction.
    std::mt19937 rng(7);
    std::normal_distribution<float> n;
    for (int k = 0; k < 1000; ++k) {
        F4 q{n(rng), n(rng), n(rng), n(rng)};
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& c : q) c /= len;
        Model m;
        m.quat = q;
        m.use_quat = 1;
        m.pos = {1, 2, 3, 0};
        const Matrix w = m.world();
        EXPECT_EQ(w[12], 1.0f);
        EXPECT_EQ(w[15], 1.0f);
        const auto back = zvk_vrell::spline::quaternion(w);
        // `q` and `-q` describe the same rotation, so the sign of their dot product lines them up
        // before comparing.
        const float sign = back[3] * q[3] + back[0] * q[0] + back[1] * q[1] + back[2] * q[2] < 0 ? -1.0f : 1.0f;
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(back[c] * sign, q[c], 1e-6) << k;
    }
    const double a = 0.3, b = -1.1, c = 2.0;
    const M3 rx{{{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}}};
    const M3 ry{{{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}}};
    const M3 rz{{{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}}};
    const M3 r = mul(mul(rx, ry), rz);
    const auto e = place::euler({0.3f, -1.1f, 2.0f});
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(e[col * 4 + row], r[col][row], 1e-6);  // the transpose
    EXPECT_EQ(e[15], 1.0f);

    // Euler models: Y first, then X, then Z, each by the negated angle.
    Model em;
    em.euler = {0.3f, -1.1f, 2.0f};
    em.pos = {4, 5, 6, 0};
    const Matrix w = em.world();
    const M3 nx{{{1, 0, 0}, {0, std::cos(-a), -std::sin(-a)}, {0, std::sin(-a), std::cos(-a)}}};
    const M3 ny{{{std::cos(-b), 0, std::sin(-b)}, {0, 1, 0}, {-std::sin(-b), 0, std::cos(-b)}}};
    const M3 nz{{{std::cos(-c), -std::sin(-c), 0}, {std::sin(-c), std::cos(-c), 0}, {0, 0, 1}}};
    const M3 want = mul(mul(nz, nx), ny);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_NEAR(w[col * 4 + row], want[row][col], 1e-6);
    EXPECT_EQ(w[14], 6.0f);

    Puppet p;
    p.root_tag = 3;
    p.root_matrix[0] = 9;
    EXPECT_EQ(p.root().first, 3u);
    EXPECT_EQ(p.root().second[0], 9.0f);
    // The flag alone switches the source: the stored tag 3 and matrix are still there but ignored.
    // The fourth position component, 4, is dropped.
    p.use_quat = 1;
    p.pos = {1, 2, 3, 4};
    EXPECT_EQ(p.root().first, 1u);
    EXPECT_EQ(p.root().second, quat_matrix({0, 0, 0, 1}, {1, 2, 3}));
}
