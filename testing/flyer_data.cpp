/*
 * Builds the fixture as plain descriptions first, then passes them to the fas, skl and fpm writers
 * for the bytes. The three fixtures agree only through bone indices: the clips' rotation masks and
 * the skeleton are both sized by `kBones`, the morph tracks name bones by their place in the
 * skeleton, and the model's palettes point at bone 0. Clip names decide which clips turn the
 * spine, by substring search over the table. Changing the bone order or count therefore means
 * changing the clips as well.
 */
#include "testing/flyer_data.hpp"

#include <string_view>

#include "testing/fpm_writer.hpp"
#include "testing/skl_writer.hpp"

namespace zvk_testing::flyer_data {

namespace {

// The flyer's table, every row and kind.
const char* const kTableNames[] = {
    "med_na_na_hover_c", "med_na_na_hover_c_lb", "sml_na_sk_flymed_c", "med_na_bt_hover_c",
    "med_na_na_fly_c", "med_na_na_fly_c_lb", "sml_na_sk_flycrouch_c", "med_na_bt_fly_c",
    "med_na_na_fly_bst_c", "med_na_na_fly_bst_c_lb", "sml_na_sk_flypose_c", "med_na_bt_fly_bst",
    "med_na_na_flyleft_c", "med_na_na_flyleft_c_lb", "sml_na_na_flyleft_c", "med_na_bt_flyleft_c",
    "med_na_na_flyright_c", "med_na_na_flyright_c_lb", "sml_na_na_flyright_c", "med_na_bt_flyright_c",
    "med_na_kpch_brake_c", "med_na_na_slowdown_c_lb", "sml_na_sk_brake_c", "med_na_bt_brake_c",
    "med_na_na_cape_slow_straight", "sml_na_na_cape_slow_straight", "med_na_na_cape_slow_brake",
    "sml_na_na_cape_slow_brake", "hair_cycle", "hair_left", "hair_right", "hair_up", "hair_down",
    "broomtail_cycle", "broomtail_left", "broomtail_right", "broomtail_up", "broomtail_down",
};

// Length in seconds is `frames / fps`, so 48 frames at 24 last 2 s.
fas::Anim anim(std::string name, std::uint32_t frames, float fps) {
    fas::Anim a;
    a.name = std::move(name);
    a.end_frame = frames;
    a.fps = fps;
    return a;
}

// A constant rotation of `bone` about z, in thousandths of a radian.
void turn_bone(fas::Anim& a, std::uint8_t bone, std::int16_t milliradians) {
    // The mask has one bit per skeleton bone, and only the bit of `bone` is set. One word holds
    // it, so `bone` must stay below 32.
    fas::Mask rotations;
    rotations.bits = kBones;
    rotations.words = {1u << bone};
    a.masks = {rotations};
    // Two equal keys at 0 and 23 make the rotation constant over a 24-frame clip. The track is
    // appended while the mask above is replaced, so a clip should be turned once at most; no table
    // name matches both the hover and the brake test.
    a.codecs[0].keyed.push_back({bone, {{0, 0, milliradians}, {0, 0, milliradians}}, {0, 23}, false});
}

// The same value at keys 0 and 10 holds the morph steady for the whole of the 10-frame
// "face_talk".
fas::MorphTrack track(std::uint16_t target, std::uint8_t value) { return {target, {value, value}, {0, 10}, 0}; }

fpm::Vertex at(float x, float y, float z) {
    fpm::Vertex v;
    v.position = {x, y, z};
    v.normal = {0, 0, -1};
    return v;
}

constexpr std::uint32_t kSkinned = 0x10000112;

// The palette's single entry is bone 0 and the vertices keep their default slot 0, so the whole
// mesh follows that bone.
fpm::Draw morph_draw(std::vector<fpm::Vertex> vertices, std::vector<std::uint16_t> strip, fpm::MorphBlock morphs) {
    fpm::Draw d;
    d.format = kSkinned;
    d.vertices = fpm::encode(kSkinned, vertices);
    d.strip = std::move(strip);
    d.palette = std::vector<std::uint8_t>{0};
    d.morphs = std::move(morphs);
    return d;
}

}  // namespace

fas::Set animation_set() {
    fas::Set set;
    set.name = "flyer";
    for (const char* name : kTableNames) {
        fas::Anim a = anim(name, 24, 24);
        const std::string_view n = name;
        // An angle of 0 still writes a keyed track, so these clips state bone 1's rotation instead
        // of leaving it out.
        if (n.find("hover") != n.npos) turn_bone(a, 1, 0);
        const bool cape = n.find("cape") != n.npos;
        // "med_na_na_cape_slow_brake" also contains "brake", hence the cape test;
        // "med_na_na_slowdown_c_lb" belongs to the brake row without having the word.
        if ((n.find("brake") != n.npos && !cape) || n.find("slowdown") != n.npos) turn_bone(a, 1, -600);
        set.anims.push_back(std::move(a));
    }
    set.anims.push_back(anim("throw_a", 12, 24));
    set.anims.push_back(anim("throw_b", 30, 30));
    set.anims.push_back(anim("med_na_kpch_throw_ph_lb", 48, 24));
    fas::Anim talk = anim("face_talk", 10, 10);
    // 128 is 0.5 and 192 is 1 in the tracks' byte scale.
    talk.morphs = {{2, {track(0, 128), track(2, 192)}}, {3, {track(1, 192)}}, {4, {track(0, 192)}}, {9, {track(0, 192)}}};
    set.anims.push_back(std::move(talk));
    return set;
}

std::vector<std::uint8_t> animation_set_bytes() { return fas::write(animation_set()); }

std::vector<std::uint8_t> skeleton_bytes() {
    // `names` below must have an entry for each of the `kBones` bones, or the loop reads past its
    // end. The bones form one chain, each the child of the one before.
    std::vector<skl::Bone> bones(kBones);
    const char* const names[] = {"root", "spine", "Jaw", "Brow", "head"};
    for (std::uint32_t i = 0; i < kBones; ++i) {
        bones[i].name = names[i];
        if (i > 0) bones[i].parent = i - 1;
    }
    bones[1].local = skl::translation(0, 1, 0);
    bones[2].morph_count = 3;
    bones[3].morph_count = 2;
    return skl::write(bones);
}

std::vector<std::uint8_t> face_model_bytes() {
    // A grid of 500 vertices, 25 by 20, 0.1 apart, as one strip of its
    // first row pair; the morphs touch vertices 1 and 7.
    std::vector<fpm::Vertex> grid;
    // Column is `i % 25` and row is `i / 25`: vertex 7 lies at (0.7, 0, 0) and vertex 26 at (0.1,
    // 0.1, 0).
    for (int i = 0; i < 500; ++i) grid.push_back(at(0.1f * static_cast<float>(i % 25), 0.1f * static_cast<float>(i / 25), 0));
    std::vector<std::uint16_t> strip;
    // Alternates the first two rows, 0, 25, 1, 26 and so on, which gives 50 indices.
    for (std::uint16_t i = 0; i < 25; ++i) {
        strip.push_back(i);
        strip.push_back(static_cast<std::uint16_t>(i + 25));
    }
    // A morph's number is its slot's position plus the first channel, 0 here, so the empty slots 0
    // and 2 are needed to keep the others at 1 and 3.
    fpm::MorphSlot m0{true, {}, {}};
    fpm::MorphSlot m1;
    // The stride of 36 must equal the vertex size of `kSkinned`, because the header stores a byte
    // position and not a vertex number.
    m1.runs.push_back({fpm::run_header(7, 0, 36, 1), {{0, 2, 0}}});
    fpm::MorphSlot m2{true, {}, {}};
    fpm::MorphSlot m3;
    m3.runs.push_back({fpm::run_header(1, 0, 36, 1), {{1, 0, 0}}});
    const fpm::Draw first = morph_draw(grid, strip, {0, {m0, m1, m2, m3}});

    fpm::MorphSlot lift;
    lift.runs.push_back({fpm::run_header(0, 0, 36, 1), {{0, 0, 1}}});
    const fpm::Draw second =
        morph_draw({at(3, 0, 0), at(4, 0, 0), at(3, 1, 0), at(4, 1, 0)}, {0, 1, 2, 3}, {0, {lift}});

    fpm::Model m;
    m.textures.push_back({"skin"});
    m.groups.push_back({{fpm::Child{{first}, 0}}});
    m.groups.push_back({{fpm::Child{{second}, 0}}});
    return fpm::write(m);
}

}  // namespace zvk_testing::flyer_data
