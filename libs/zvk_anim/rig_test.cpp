/*
 * Checks the rig's matrix work on a four-bone chain that is written to bytes and parsed back, so
 * the skeleton reader takes part as well. The tests compare the posing steps with the bind
 * matrices, with each other and with values worked out by hand, and cover zero rows, channels that
 * must be ignored and both bone orders. Tolerances are loose where floats are widened, and exact
 * comparison is kept for values that pass through unchanged.
 */
#include "zvk_anim/rig.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "testing/fas_writer.hpp"
#include "testing/skl_writer.hpp"

namespace {

using zvk_anim::Matrix;
using zvk_anim::Rig;
using zvk_formats::fas::Channel;
namespace ws = zvk_testing::skl;

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void expect_near(const Matrix& a, const Matrix& b, double tolerance) {
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

// A local matrix with a rotation, a scale per row and a translation.
std::array<float, 16> local(double a, double b, double c, std::array<double, 3> scale, std::array<float, 3> t) {
    // Scales rows as the rig does when it composes a matrix, so `bind_parts` should find these
    // same scales and this rotation again.
    const auto r = zvk_anim::euler(a, b, c);
    std::array<float, 16> m{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < 3; ++k) m[4 * i + k] = static_cast<float>(r[3 * i + k] * scale[i]);
    }
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    m[15] = 1;
    return m;
}

// Four bones in a chain with rotations, scales and offsets, listed in the
// given order (so children can come before their parents).
Rig chain(bool children_first) {
    std::vector<ws::Bone> bones(4);
    // The uneven scale at depth 2 sits above a rotated child, so that child's world matrix is
    // sheared and a transpose would not do as its inverse.
    const std::array<std::array<float, 16>, 4> locals{
        local(0.3, -0.2, 0.1, {1, 1, 1}, {0, 1, 0}),
        local(-0.5, 0.4, 1.2, {2, 2, 2}, {1, 2, 3}),
        local(1.0, 0.0, -0.7, {0.5, 1.5, 1}, {-2, 0, 1}),
        local(0.0, 2.0, 0.3, {1, 1, 3}, {0, 0, 4}),
    };
    for (std::uint32_t depth = 0; depth < 4; ++depth) {
        // Children first puts depth 0 in slot 3 and depth 1 in slot 2 with parent 3, so each
        // parent has the higher index and index order alone would not do.
        const std::uint32_t slot = children_first ? 3 - depth : depth;
        bones[slot].local = locals[depth];
        if (depth > 0) bones[slot].parent = children_first ? slot + 1 : slot - 1;
    }
    // The parse result is dereferenced unchecked; the bones written here have to be valid.
    return Rig(*zvk_formats::skl::Skeleton::parse(ws::write(bones)));
}

TEST(Rig, BindPoseGivesIdentitySkinMatricesWhateverTheOrder) {
    for (bool children_first : {false, true}) {
        SCOPED_TRACE(children_first);
        const Rig rig = chain(children_first);
        EXPECT_EQ(rig.order.size(), 4u);
        const auto locals = rig.local_pose(nullptr, 0.0);
        for (std::size_t i = 0; i < 4; ++i) expect_near(locals[i], zvk_formats::skl::widen(rig.bones[i].local), 1e-6);
        const auto world = rig.world_pose(locals);
        for (std::size_t i = 0; i < 4; ++i) expect_near(world[i], rig.worlds[i], 1e-5);
        // Without a clip the time plays no part, so 3.0 must give the bind pose too.
        for (const Matrix& skin : rig.skin(nullptr, 3.0)) expect_near(skin, kIdentity, 1e-9);
        // The bind pose taken through a pose gives the same matrices.
        const auto from_pose = rig.pose_local(rig.bind_pose());
        for (std::size_t i = 0; i < 4; ++i) expect_near(from_pose[i], locals[i], 1e-6);
    }
}

TEST(Rig, ClipsMoveRotationAndTranslationButNotScale) {
    const Rig rig = chain(false);
    zvk_anim::Clip clip;
    clip.end_frame = 10;
    // Bone 1 gets one constant key, bone 2 a channel without keys, and bone 9 lies outside the
    // four bones and must be ignored without harm.
    clip.translations = {Channel{{{5, 6, 7}}, {0}, 1}, Channel{{}, {}, 2}, Channel{{{1, 1, 1}}, {0}, 9}};
    clip.scales = {Channel{{{9, 9, 9}}, {0}, 1}};
    const auto bind = rig.local_pose(nullptr, 0.0);
    const auto moved = rig.local_pose(&clip, 4.0);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(moved[1][i], bind[1][i]) << i;  // rotation and scale stay
    EXPECT_EQ(moved[1][12], 5.0);
    EXPECT_EQ(moved[1][14], 7.0);
    EXPECT_EQ(moved[2], bind[2]);  // a channel without keys is skipped

    // The z angle runs from 0 at frame 0 to 2 at frame 10, so frame 5 should give 1.
    clip.rotations = {Channel{{{0, 0, 0}, {0, 0, 2}}, {0, 10}, 0}};
    const auto turned = rig.local_pose(&clip, 5.0);
    const auto want = zvk_anim::euler(0, 0, 1);
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(turned[0][4 * r + c], want[3 * r + c], 1e-6);
    }

    // Through a pose, scale does change.
    auto pose = rig.bind_pose();
    pose.scales[3] = {2, 2, 2};
    pose.rotations[3] = zvk_anim::pose::F3{0, 0, 0};
    const auto scaled = rig.pose_local(pose);
    // With all angles 0 the rotation is exactly identity, so the diagonal is the scale itself and
    // can be compared exactly.
    EXPECT_EQ(scaled[3][0], 2.0);
    EXPECT_EQ(scaled[3][10], 2.0);
}

TEST(Rig, EulerAnglesApplyAboutXThenYThenZ) {
    const auto mul = [](const zvk_anim::Rotation& a, const zvk_anim::Rotation& b) {
        zvk_anim::Rotation out{};
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                for (std::size_t k = 0; k < 3; ++k) out[3 * r + c] += a[3 * r + k] * b[3 * k + c];
            }
        }
        return out;
    };
    // With row vectors the left factor applies first, so x, y, z from left to right is the order
    // under test.
    const auto combined = mul(mul(zvk_anim::euler(0.4, 0, 0), zvk_anim::euler(0, -1.1, 0)), zvk_anim::euler(0, 0, 2.5));
    const auto direct = zvk_anim::euler(0.4, -1.1, 2.5);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(direct[i], combined[i], 1e-12);
    // The y axis turns towards z about x.
    const auto rx = zvk_anim::euler(std::numbers::pi / 2, 0, 0);
    // Row 1, column 2 is sin(a) * cos(b), here 1 * 1.
    EXPECT_NEAR(rx[3 + 2], 1.0, 1e-12);
}

TEST(Rig, BindPartsAndInverseOfDegenerateMatrices) {
    std::array<float, 16> flat = local(0.2, 0.3, 0.4, {3, 1, 1}, {1, 2, 3});
    flat[4] = flat[5] = flat[6] = 0;  // row 1 is zero
    const auto parts = zvk_anim::bind_parts(flat);
    EXPECT_NEAR(parts.scale[0], 3.0, 1e-6);
    EXPECT_EQ(parts.scale[1], 0.0);
    EXPECT_EQ(parts.rotation[3], 0.0);
    EXPECT_FALSE(std::isnan(parts.rotation[4]));
    EXPECT_EQ(parts.translation, (std::array<double, 3>{1, 2, 3}));

    const Matrix singular = zvk_formats::skl::widen(flat);
    const Matrix inv = zvk_anim::affine_inverse(singular);
    Matrix want{};
    want[15] = 1;
    // The inverse's translation comes out as negative zero, which still compares equal to 0.
    EXPECT_EQ(inv, want);

    const Matrix m = zvk_formats::skl::widen(local(0.7, -0.1, 0.9, {2, 0.5, 1}, {4, -5, 6}));
    expect_near(zvk_formats::skl::matmul(m, zvk_anim::affine_inverse(m)), kIdentity, 1e-6);
}

TEST(Rig, MaskBonesIsTheWidestMask) {
    namespace wf = zvk_testing::fas;
    wf::Set set;
    set.anims.resize(2);
    auto bytes = wf::write(set);
    EXPECT_EQ(zvk_anim::mask_bones(*zvk_formats::fas::Fas::parse(bytes)), 0u);
    set.anims[0].masks = {wf::Mask{12, {0}, 0}};
    // The widest mask sits in the second animation behind two empty places, so a search that
    // stopped at the first mask would return 12.
    set.anims[1].masks = {std::nullopt, std::nullopt, wf::Mask{40, {0, 0}, 0}};
    bytes = wf::write(set);
    EXPECT_EQ(zvk_anim::mask_bones(*zvk_formats::fas::Fas::parse(bytes)), 40u);
}

}  // namespace
