#pragma once
// The rider on a broom that every player of the synthetic game is: a
// skeleton in a riding pose, a mesh of simple solids skinned to it, and
// the textures of a team's kit.

#include <cstdint>
#include <string>
#include <vector>

#include "testing/game_data/mesh.hpp"
#include "testing/game_data/paint.hpp"

namespace zvk_testing::game_data::figure {

// The bones in skeleton order; clips name them by these indices.
enum Bone : std::uint8_t {
    kRoot,
    kPelvis,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kHair,
    kLeftUpperArm,
    kLeftForeArm,
    kLeftHand,
    kRightUpperArm,
    kRightForeArm,
    kRightHand,
    kLeftThigh,
    kLeftShin,
    kLeftFoot,
    kRightThigh,
    kRightShin,
    kRightFoot,
    kBroom,
    kBroomTail1,
    kBroomTail2,
    kCape1,
    kCape2,
    kBoneCount,
};

// Which solids a player carries: beaters a bat.
enum class Role { Keeper, Chaser, Beater, Seeker };

// A team's colours: the shirt, its trim (band, sleeves' cuffs, cape) and
// the trousers.
struct Kit {
    Rgba shirt;
    Rgba trim;
    Rgba trousers;
};

// The bind-pose place of each bone: the medium rider at scale 1, the small
// one smaller. The rider faces +z with its right at +x, seated at the origin.
std::vector<V3> bone_places(float scale);

// The skeleton file of those places; every local bind matrix a translation.
std::vector<std::uint8_t> skeleton_bytes(float scale);

// The rider's model: textures "kit" (or "keeperkit"), "face" and "broom";
// skinned to the skeleton at `scale`, or still (no skin) when asked.
std::vector<std::uint8_t> model_bytes(Role role, float scale, bool skinned = true);

// The model's mesh for one material (0 kit, 1 face, 2 broom).
Mesh mesh(Role role, float scale, int material);

// The three texture banks: "kit" (or "keeperkit" for `keeper`), "face" and "broom".
std::vector<std::uint8_t> kit_bank(const Kit& kit, bool keeper);
std::vector<std::uint8_t> face_bank();
std::vector<std::uint8_t> broom_bank();

}  // namespace zvk_testing::game_data::figure
