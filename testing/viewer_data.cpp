/*
 * Builds a two-bone skeleton, a two-rectangle model and three rotation clips, and serialises them
 * with the test writers. The pieces are tied together by bone number: 0 is the root and 1 the arm
 * in the skeleton, the draw palettes and the clips, so reordering the bones means changing them
 * all.
 */
#include "testing/viewer_data.hpp"

#include <array>
#include <string>

#include "testing/fpm_writer.hpp"
#include "testing/skl_writer.hpp"

namespace zvk_testing::viewer_data {

namespace {

constexpr std::uint32_t kSkinned = 0x10000112;
constexpr std::uint32_t kTwoSided = 1u << 21;

// A flat rectangle in the z = 0 plane on one bone.
fpm::Draw rectangle(float x0, float y0, float x1, float y1, std::uint8_t bone, std::uint32_t material) {
    std::vector<fpm::Vertex> corners(4);
    // The corners run along one edge and then the opposite one, so the strip 0 1 2 3 gives two
    // triangles that share the diagonal 1-2 and fill the rectangle.
    const std::array<std::array<float, 2>, 4> at{{{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}};
    for (std::size_t i = 0; i < 4; ++i) {
        corners[i].position = {at[i][0], at[i][1], 0};
        corners[i].normal = {0, 0, -1};
        corners[i].uv = {at[i][0] > x0 ? 1.0f : 0.0f, at[i][1] > y0 ? 1.0f : 0.0f};
    }
    fpm::Draw d;
    d.format = kSkinned;
    d.vertices = fpm::encode(kSkinned, corners);
    d.strip = {0, 1, 2, 3};
    d.palette = std::vector<std::uint8_t>{bone};
    // The material number shares this word with the two-sided flag, so it has to stay below bit
    // 21.
    d.flags = material | kTwoSided;
    return d;
}

fas::Anim turning(std::string name, std::uint32_t frames, float fps, std::uint8_t bone,
                  std::vector<std::array<std::int16_t, 3>> keys, std::vector<std::uint16_t> times) {
    fas::Anim a;
    a.name = std::move(name);
    a.end_frame = frames;
    a.fps = fps;
    fas::Mask rotations;
    rotations.bits = kBones;
    // Bone 1 gives the mask 2, bone 0 gives 1.
    rotations.words = {1u << bone};
    a.masks = {rotations};
    a.codecs[0].keyed.push_back({bone, std::move(keys), std::move(times), false});
    return a;
}

}  // namespace

std::vector<std::uint8_t> skeleton_bytes() {
    std::vector<skl::Bone> bones(kBones);
    bones[0].name = "root";
    bones[1].name = "arm";
    bones[1].parent = 0;
    bones[1].local = skl::translation(0, 0.8f, 0);
    return skl::write(bones);
}

std::vector<std::uint8_t> model_bytes() {
    fpm::Model m;
    m.textures.push_back({"body"});
    m.textures.push_back({"bot"});
    // The last two arguments are bone and material; the arm's material 1 matches the second
    // texture pushed above.
    m.groups.push_back({{fpm::Child{{rectangle(-0.5f, -1, 0.5f, 1, 0, 0), rectangle(0, -0.1f, 1.2f, 0.1f, 1, 1)}, 0}}});
    return fpm::write(m);
}

fas::Set animation_set() {
    fas::Set set;
    set.name = "testbot";
    // Keys in thousandths of a radian.
    set.anims.push_back(turning("SPIN", 60, 30, 1, {{0, 0, 0}, {0, 0, 6178}}, {0, 59}));
    set.anims.push_back(turning("WAVE", 30, 30, 1, {{0, 0, 0}, {0, 0, 1000}, {0, 0, 0}}, {0, 15, 29}));
    set.anims.push_back(turning("WALK", 20, 20, 0, {{0, 0, 0}, {0, 1500, 0}}, {0, 19}));
    return set;
}

std::vector<std::uint8_t> animation_set_bytes() { return fas::write(animation_set()); }

}  // namespace zvk_testing::viewer_data
