// Posing a front-end object: which bone matrices reach the palette, which
// channel values reach the face, and how the root carries them.

#include <gtest/gtest.h>

#include "zvk_formats/skl.hpp"
#include "zvk_game/fe3d/objects.hpp"

namespace {

using zvk_anim::Matrix;
namespace fe3d = zvk_game::fe3d;

constexpr Matrix kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix moved(double x, double y, double z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// Bones in a row along x, one unit apart, each the child of the one before.
zvk_anim::Rig chain(std::size_t bones) {
    zvk_formats::skl::Skeleton s;
    for (std::size_t i = 0; i < bones; ++i) {
        zvk_formats::skl::Bone b;
        b.name = "Bone" + std::to_string(i);
        if (i > 0) b.parent = i - 1;
        b.local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, i > 0 ? 1.0f : 0.0f, 0, 0, 1};
        s.bones.push_back(b);
        s.worlds.push_back(moved(static_cast<double>(i), 0, 0));
    }
    return zvk_anim::Rig(std::move(s));
}

void expect_matrix(const Matrix& got, const Matrix& want, const std::string& what) {
    for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " element " << i;
}

TEST(Fe3dPalette, GivenBonesMoveRestBonesStayAndTheRootCarriesAll) {
    const zvk_anim::Rig rig = chain(3);
    const std::array<float, 16> root{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
    struct Case {
        std::string name;
        std::vector<Matrix> bones;
        std::array<Matrix, 3> want;
    };
    const std::vector<Case> cases = {
        {"no bones: the rest pose, carried", {}, {moved(0, 5, 0), moved(0, 5, 0), moved(0, 5, 0)}},
        // Bone 0's world moved up by 2; bones 1 and 2 keep their rest worlds.
        {"some bones", {moved(0, 2, 0)}, {moved(0, 7, 0), moved(0, 5, 0), moved(0, 5, 0)}},
        {"more matrices than bones", {moved(0, 0, 0), moved(1, 0, 1), moved(2, 0, 0), moved(9, 9, 9)},
         {moved(0, 5, 0), moved(0, 5, 1), moved(0, 5, 0)}},
    };
    for (const Case& c : cases) {
        const auto skin = fe3d::palette(rig, root, c.bones);
        ASSERT_EQ(skin.size(), 3u) << c.name;
        for (std::size_t i = 0; i < 3; ++i) expect_matrix(skin[i], c.want[i], c.name + ", bone " + std::to_string(i));
    }
}

TEST(Fe3dPalette, TheRootTurnsAfterTheSkin) {
    const zvk_anim::Rig rig = chain(2);
    // A quarter turn about z, as rows of a row-vector matrix: x goes to y.
    const std::array<float, 16> turn{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix bone1 = moved(1, 0, 3);  // its rest world moved by z = 3
    const auto skin = fe3d::palette(rig, turn, std::vector<Matrix>{kIdentity, bone1});
    // A point at bone 1's rest place (1, 0, 0) ends at (1, 0, 3) turned: (0, 1, 3).
    const Matrix& m = skin[1];
    const double x = 1 * m[0] + m[12], y = 1 * m[1] + m[13], z = 1 * m[2] + m[14];
    EXPECT_NEAR(x, 0, 1e-9);
    EXPECT_NEAR(y, 1, 1e-9);
    EXPECT_NEAR(z, 3, 1e-9);
}

TEST(Fe3dChannels, PairsBonesWithValuesAsFarAsBothGoAndDropsEmptyLists) {
    const zvk_anim::Rig rig = chain(3);
    const std::vector<std::vector<float>> values = {{0.5f}, {}, {0.25f, 0.75f}, {1.0f}, {2.0f}};
    const auto channels = fe3d::channels_of(rig, values);
    const std::vector<fe3d::Channel> want = {{"Bone0", {0.5f}}, {"Bone2", {0.25f, 0.75f}}};
    EXPECT_EQ(channels, want);
    EXPECT_TRUE(fe3d::channels_of(rig, {}).empty());
}

TEST(Fe3dFaceWeights, ChannelsLandOnTheirMorphsAndLaterOnesWin) {
    zvk_game::face::Face face;
    face.channels = {{"Jaw", 2, 2}, {"Brow", 0, 1}};
    struct Case {
        std::string name;
        std::vector<fe3d::Channel> channels;
        zvk_game::face::Weights want;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"jaw by name in any case", {{"JAW", {0.5f, 0.25f}}}, {0, 0, 0.5f, 0.25f}},
        {"values past the count are dropped", {{"Brow", {0.3f, 0.9f}}}, {0.3f}},
        {"an unknown bone gives nothing", {{"Ear", {1.0f}}}, {}},
        {"the later channel wins", {{"jaw", {0.5f}}, {"Jaw", {0.125f}}}, {0, 0, 0.125f}},
    };
    for (const Case& c : cases) EXPECT_EQ(fe3d::face_weights(face, c.channels), c.want) << c.name;
}

}  // namespace
