/*
 * Builds the rider on a broom from one table of bone places, as a skeleton file, a skinned or
 * still model, and the painted textures the model wears. The table kBones feeds both sides:
 * skeleton_bytes turns it into local offsets, while the mesh functions place their solids between
 * the same points, so skeleton and model match only when made at the same scale. The model is
 * split into three materials, kit, face and broom, whose numbers must agree between mesh() and the
 * texture list in model_bytes. The painters and the texture rectangles likewise share a layout, so
 * a cell or row moved in one has to move in the other.
 */
#include "testing/game_data/figure.hpp"

#include <array>
#include <cmath>

#include "testing/fpm_writer.hpp"
#include "testing/skl_writer.hpp"

namespace zvk_testing::game_data::figure {
namespace {

// Places are in the model's space, not relative to the parent. The rows stand in the order of the
// Bone enum, because kBones is indexed by it. The root names itself as parent just to fill the
// field; skeleton_bytes doesn't pass that on.
struct BoneDef {
    const char* name;
    Bone parent;
    V3 at;  // the medium rider's bind place
};

// A rider seated on the shaft, leaning a little forward, hands on the
// shaft ahead and feet on the rest behind.
constexpr std::array<BoneDef, kBoneCount> kBones{{
    {"root", kRoot, {0, 0, 0}},
    {"pelvis", kRoot, {0, 0.12f, -0.05f}},
    {"spine", kPelvis, {0, 0.30f, -0.03f}},
    {"chest", kSpine, {0, 0.52f, 0.02f}},
    {"neck", kChest, {0, 0.72f, 0.08f}},
    {"head", kNeck, {0, 0.80f, 0.10f}},
    {"hair", kHead, {0, 0.93f, 0.03f}},
    {"LeftUpperArm", kChest, {-0.23f, 0.66f, 0.04f}},
    {"LeftForeArm", kLeftUpperArm, {-0.25f, 0.40f, 0.18f}},
    {"LeftHand", kLeftForeArm, {-0.11f, 0.10f, 0.40f}},
    {"RightUpperArm", kChest, {0.23f, 0.66f, 0.04f}},
    {"RightForeArm", kRightUpperArm, {0.25f, 0.40f, 0.18f}},
    {"RightHand", kRightForeArm, {0.11f, 0.10f, 0.40f}},
    {"LeftThigh", kPelvis, {-0.10f, 0.08f, -0.04f}},
    {"LeftShin", kLeftThigh, {-0.17f, -0.10f, 0.32f}},
    {"LeftFoot", kLeftShin, {-0.16f, -0.34f, -0.08f}},
    {"RightThigh", kPelvis, {0.10f, 0.08f, -0.04f}},
    {"RightShin", kRightThigh, {0.17f, -0.10f, 0.32f}},
    {"RightFoot", kRightShin, {0.16f, -0.34f, -0.08f}},
    {"broom", kRoot, {0, 0, 0}},
    {"broomtail1", kBroom, {0, 0, -0.45f}},
    {"broomtail2", kBroomTail1, {0, 0, -0.65f}},
    {"cape1", kChest, {0, 0.68f, -0.08f}},
    {"cape2", kCape1, {0, 0.38f, -0.24f}},
}};

// The kit atlas is 4 x 4 cells.
enum Cell { kShirt, kSleeve, kTrousers, kBoots, kGloves, kSkin, kCape, kHairCell, kBat };

// Column is c % 4 and row is c / 4. The edges are drawn in by 1/64, one texel of the 64-pixel kit
// canvas, so that filtering doesn't pick up the neighbouring cell. For kCape, number 6, that gives
// column 2, row 1: u from 0.515625 to 0.734375 and v from 0.265625 to 0.484375.
UvRect cell(Cell c) {
    const float u = static_cast<float>(c % 4) / 4, v = static_cast<float>(c / 4) / 4;
    constexpr float in = 1.0f / 64;
    return {u + in, v + in, u + 0.25f - in, v + 0.25f - in};
}

// The broom atlas: wood above, bristles below.
constexpr UvRect kWood{0.02f, 0.02f, 0.98f, 0.45f};
// On broom_bank's 64 rows, 0.55 is row 35.2, just inside the bristles that start at row 35, and
// kWood's 0.45 is row 28.8, just above the binding at row 29.
constexpr UvRect kBristle{0.02f, 0.55f, 0.98f, 0.98f};

// Scales about the origin, where the rider sits, so the proportions are kept at any size.
V3 at(Bone b, float s) { return kBones[b].at * s; }

// Every offset, radius and width is multiplied by s along with the bone places; one left out would
// keep its size while the rest of the rider shrinks. Each solid names the bone it follows.
void body(Mesh& m, Role role, float s) {
    const auto p = [&](Bone b) { return at(b, s); };
    // Torso: hips and chest as two squashed capsules, wider than deep.
    m.capsule(p(kPelvis) + V3{0, -0.04f * s, 0}, p(kSpine), 0.21f * s, 0.2f * s, kPelvis, cell(kTrousers), 12,
              {1.2f, 0.85f});
    m.capsule(p(kSpine), p(kNeck) + V3{0, -0.08f * s, 0}, 0.21f * s, 0.26f * s, kChest, cell(kShirt), 14,
              {1.15f, 0.8f});
    m.capsule(p(kNeck) + V3{0, -0.04f * s, 0}, p(kHead) + V3{0, 0.02f * s, 0}, 0.055f * s, 0.05f * s, kNeck,
              cell(kSkin), 8);
    // Arms: shoulder to elbow to wrist, a gloved fist on the shaft.
    for (const auto [upper, fore, hand] :
         {std::array{kLeftUpperArm, kLeftForeArm, kLeftHand}, std::array{kRightUpperArm, kRightForeArm, kRightHand}}) {
        // The upper arm ends with the 0.08 radius that the forearm starts with, so the elbow shows
        // no step.
        m.capsule(p(upper), p(fore), 0.095f * s, 0.08f * s, upper, cell(kSleeve), 10);
        m.capsule(p(fore), p(hand), 0.08f * s, 0.065f * s, fore, cell(kSleeve), 10);
        // The fist sits past the wrist by 18% of the forearm. For the left arm at scale 1 the
        // forearm runs (0.14, -0.30, 0.22), so the centre moves from (-0.11, 0.10, 0.40) to about
        // (-0.085, 0.046, 0.440).
        m.sphere(p(hand) + (p(hand) - p(fore)) * 0.18f, 0.075f * s, hand, cell(kGloves), 10);
    }
    // Legs astride the shaft, boots on the rest.
    for (const auto [thigh, shin, foot] :
         {std::array{kLeftThigh, kLeftShin, kLeftFoot}, std::array{kRightThigh, kRightShin, kRightFoot}}) {
        m.capsule(p(thigh), p(shin), 0.125f * s, 0.1f * s, thigh, cell(kTrousers), 10);
        m.capsule(p(shin), p(foot), 0.095f * s, 0.075f * s, shin, cell(kBoots), 10);
        m.capsule(p(foot), p(foot) + V3{0, -0.03f * s, 0.2f * s}, 0.07f * s, 0.065f * s, foot, cell(kBoots), 8,
                  {1, 0.7f});
    }
    // The cape from the shoulders, two panels that the cape bones swing.
    const float w0 = 0.28f * s, w1 = 0.42f * s, w2 = 0.5f * s;
    // The hem has no bone of its own; it is an offset from the second cape bone, (0, -0.07, -0.46)
    // at scale 1, and swings with it.
    const V3 c1 = p(kCape1), c2 = p(kCape2), c3 = c2 + V3{0, -0.45f, -0.22f} * s;
    const UvRect top = cell(kCape), bottom = cell(kCape);
    // Both panels list their corners counter-clockwise as seen from behind, and they share the
    // edge at c2 with the same half width w1, so the cape has no gap in the bind pose.
    m.quad(c2 + V3{w1, 0, 0}, c2 + V3{-w1, 0, 0}, c1 + V3{-w0, 0, 0}, c1 + V3{w0, 0, 0}, kCape1, top);
    m.quad(c3 + V3{w2, 0, 0}, c3 + V3{-w2, 0, 0}, c2 + V3{-w1, 0, 0}, c2 + V3{w1, 0, 0}, kCape2, bottom);
    // Hair: a tail behind the head.
    m.capsule(p(kHair), p(kHair) + V3{0, -0.16f, -0.10f} * s, 0.075f * s, 0.04f * s, kHair, cell(kHairCell), 8);
    // The bat follows the right hand's bone, so a clip that swings the arm carries it along.
    if (role == Role::Beater) {
        // The bat, held up from the right fist.
        const V3 grip = p(kRightHand) + V3{0.02f, 0.02f, 0.06f} * s;
        m.capsule(grip, grip + V3{0.12f, 0.55f, 0.18f} * s, 0.025f * s, 0.06f * s, kRightHand, cell(kBat), 10);
    }
}

void head(Mesh& m, float s) {
    // The face looks forward: u = 0.5 faces +z; v runs top to bottom.
    const V3 c = at(kHead, s) + V3{0, 0.12f, 0.03f} * s;
    const float r = 0.16f * s;
    std::vector<std::array<float, 2>> profile;
    constexpr int rows = 10;
    // Eleven points of a half circle, each a distance along the axis and a radius. At i = 0 that
    // is (0, 0), at i = 5 (r, r), at i = 10 (2r, 0), which makes a sphere closed at both ends.
    for (int i = 0; i <= rows; ++i) {
        const float q = 3.14159265f * static_cast<float>(i) / rows;
        profile.push_back({r * (1 - std::cos(q)), r * std::sin(q)});
    }
    // The axis runs from crown to chin, which is what makes v go downwards. The last vector points
    // to the back of the head, opposite the face at u = 0.5.
    m.lathe(c + V3{0, r, 0}, c - V3{0, r, 0}, profile, kHead, {0, 0, 1, 1}, 16, {0.92f, 1.0f},
            {0, 0, -1});
}

void broom(Mesh& m, float s) {
    // A tapered shaft, a binding and a flared bristle tail on two bones.
    const std::array<std::array<float, 2>, 5> shaft{{{0, 0}, {0.02f * s, 0.028f * s}, {0.6f * s, 0.034f * s},
                                                     {1.15f * s, 0.045f * s}, {1.17f * s, 0}}};
    // From 0.62 to -0.55 is 1.17, the last distance in the profile. The radius is 0 at both ends,
    // which closes the shaft.
    m.lathe(V3{0, 0, 0.62f} * s, V3{0, 0, -0.55f} * s, shaft, kBroom, kWood, 8);
    const float t1 = kBones[kBroomTail1].at[2] * s, t2 = kBones[kBroomTail2].at[2] * s;
    const std::array<std::array<float, 2>, 4> bind{{{0, 0}, {0.0f, 0.055f * s}, {0.06f * s, 0.055f * s}, {0.06f * s, 0}}};
    // The profile's distances are lengths from the first point, so the second point, one unit
    // further back, serves for the direction and needs no scale. The ring reaches 0.03 to either
    // side of the first tail bone.
    m.lathe(V3{0, 0, t1 + 0.03f * s}, V3{0, 0, t1 - 1}, bind, kBroomTail1, {0.02f, 0.46f, 0.98f, 0.54f}, 10);
    // At scale 1 this is -0.45 + 0.65 + 0.04 = 0.24, so the near bristles run 0.04 past the second
    // tail bone. The far ones begin 0.04 before it, and this overlap of 0.08 hides the joint when
    // the two bones bend.
    const float l1 = t1 - t2 + 0.04f * s;
    const std::array<std::array<float, 2>, 3> near{{{0, 0.07f * s}, {l1 * 0.5f, 0.14f * s}, {l1, 0.22f * s}}};
    m.lathe(V3{0, 0, t1}, V3{0, 0, t1 - 1}, near, kBroomTail1, kBristle, 12, {1, 0.8f});
    const std::array<std::array<float, 2>, 4> far{
        {{-0.04f * s, 0.21f * s}, {0.13f * s, 0.31f * s}, {0.27f * s, 0.34f * s}, {0.34f * s, 0}}};
    m.lathe(V3{0, 0, t2}, V3{0, 0, t2 - 1}, far, kBroomTail2, kBristle, 12, {1, 0.8f});
    // The footrest under the shaft.
    m.box(V3{0, -0.10f, -0.42f} * s, V3{0.22f, 0.02f, 0.04f} * s, kBroom, kWood);
    // Halfway between the shaft at 0 and the rest at -0.10, this post joins the two.
    m.box(V3{0, -0.05f, -0.42f} * s, V3{0.015f, 0.05f, 0.015f} * s, kBroom, kWood);
}

}  // namespace

// In the model's space and in Bone order, so a Bone value indexes the result directly.
std::vector<V3> bone_places(float scale) {
    std::vector<V3> out;
    for (const BoneDef& b : kBones) out.push_back(b.at * scale);
    return out;
}

// A local place is the bone's own less its parent's, which is enough because no bind matrix holds
// a rotation. The left forearm at scale 1 gives (-0.25, 0.40, 0.18) - (-0.23, 0.66, 0.04) =
// (-0.02, -0.26, 0.14).
std::vector<std::uint8_t> skeleton_bytes(float scale) {
    std::vector<skl::Bone> bones(kBoneCount);
    for (std::size_t i = 0; i < kBoneCount; ++i) {
        const BoneDef& d = kBones[i];
        bones[i].name = d.name;
        V3 local = d.at * scale;
        // The root keeps its place and the parent field's default; the table's entry would make it
        // its own parent.
        if (i != kRoot) {
            bones[i].parent = d.parent;
            local = local - kBones[d.parent].at * scale;
        }
        bones[i].local = skl::translation(local[0], local[1], local[2]);
    }
    return skl::write(bones);
}

// A number other than 0, 1 or 2 gives an empty mesh. The role changes the kit's mesh alone, by the
// beater's bat.
Mesh mesh(Role role, float scale, int material) {
    Mesh m;
    if (material == 0) body(m, role, scale);
    if (material == 1) head(m, scale);
    if (material == 2) broom(m, scale);
    return m;
}

std::vector<std::uint8_t> model_bytes(Role role, float scale, bool skinned) {
    fpm::Model model;
    // The order is the material number: kit 0, face 1, broom 2, as in mesh().
    model.textures = {{role == Role::Keeper ? "keeperkit" : "kit"}, {"face"}, {"broom"}};
    const std::vector<V3> places = bone_places(scale);
    // One child: a model's further children are its lower details.
    fpm::Child child;
    for (std::uint32_t material = 0; material < 3; ++material) {
        // The cape's panels show from behind as well.
        const std::uint32_t flags = material == 0 ? kTwoSided : 0;
        // An empty span of places stands for a still model, so the same mesh serves both kinds.
        const auto draws = draws_of(mesh(role, scale, static_cast<int>(material)), material,
                                    skinned ? std::span<const V3>(places) : std::span<const V3>{}, flags);
        child.draws.insert(child.draws.end(), draws.begin(), draws.end());
    }
    model.groups.push_back({{std::move(child)}});
    return fpm::write(model);
}

std::vector<std::uint8_t> kit_bank(const Kit& kit, bool keeper) {
    // The canvas starts in the shirt colour, which is what the cells without a fill of their own
    // keep.
    Canvas c(64, 64, kit.shirt);
    // Finds the cell as cell() does, but in pixels of 16: kBat, number 8, starts at (0, 32). The
    // corner is returned so that details can be painted over the fill.
    const auto fill = [&](Cell k, Rgba colour) {
        const int x = (k % 4) * 16, y = (k / 4) * 16;
        c.rect(x, y, x + 16, y + 16, colour);
        return std::pair{x, y};
    };
    const Rgba dark{40, 30, 25, 255}, skin{224, 172, 138, 255}, gold{230, 190, 50, 255};
    auto [sx, sy] = fill(kShirt, kit.shirt);
    if (keeper) {
        // Keepers wear stripes and gold gloves.
        for (int x = 0; x < 16; x += 4) c.rect(sx + x, sy, sx + x + 2, sy + 16, kit.trim);
    } else {
        c.rect(sx, sy + 6, sx + 16, sy + 10, kit.trim);
    }
    c.rect(sx, sy + 13, sx + 16, sy + 16, kit.trim);  // the collar
    auto [vx, vy] = fill(kSleeve, kit.shirt);
    // Upper arm and forearm both wear this cell, so the trim shows on each of them.
    c.rect(vx, vy, vx + 16, vy + 6, kit.trim);
    fill(kTrousers, kit.trousers);
    fill(kBoots, dark);
    fill(kGloves, keeper ? gold : Rgba{200, 190, 170, 255});
    fill(kSkin, skin);
    fill(kCape, kit.trim);
    fill(kHairCell, {90, 55, 30, 255});
    fill(kBat, {150, 100, 55, 255});
    // Grain comes last, because a fill made after it would cover it.
    c.grain(0.12f, 7);
    return canvas_bank(keeper ? "kpkt" : "kit", c);
}

std::vector<std::uint8_t> face_bank() {
    const Rgba skin{226, 176, 142, 255}, hair{95, 58, 32, 255}, eye{250, 250, 250, 255}, iris{50, 80, 130, 255},
        mouth{170, 60, 60, 255}, brow{70, 40, 20, 255};
    Canvas c(64, 64, skin);
    // Hair over the crown and all round the back; the face at u = 0.5.
    c.rect(0, 0, 64, 22, hair);
    // With the face in the middle at x = 32, hair on x below 14 and from 50 up leaves 36 of 64
    // columns bare, about 200 degrees round the head.
    c.rect(0, 0, 14, 46, hair);
    c.rect(50, 0, 64, 46, hair);
    // The eyes lie four pixels to either side of the centre. The iris is painted after the white,
    // which would otherwise hide it.
    for (const float x : {28.0f, 36.0f}) {
        c.disc(x, 31, 2.6f, eye);
        c.disc(x, 31.3f, 1.4f, iris);
        c.line(x - 3, 27, x + 3, 27, 1.2f, brow);
    }
    c.line(31.5f, 32, 32, 37, 1.5f, {200, 140, 110, 255});  // the nose
    c.line(28.5f, 41, 35.5f, 41, 1.6f, mouth);
    c.grain(0.06f, 11);
    return canvas_bank("face", c);
}

std::vector<std::uint8_t> broom_bank() {
    Canvas c(64, 64, {120, 78, 40, 255});
    // The hash takes x / 3 and no y, so a dark streak is three pixels wide and runs the whole
    // length of the wood.
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 64; ++x)
            if (hash01(static_cast<std::uint32_t>(x / 3), 5) < 0.3f) c.at(x, y) = {98, 62, 30, 255};
    c.rect(0, 29, 64, 35, {60, 40, 25, 255});  // the binding
    // One hash for each column, again without y, draws the bristles as long strands.
    for (int y = 35; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            c.at(x, y) = mix({196, 160, 80, 255}, {150, 112, 50, 255}, hash01(static_cast<std::uint32_t>(x), 9));
    c.grain(0.1f, 3);
    return canvas_bank("brom", c);
}

}  // namespace zvk_testing::game_data::figure
