/*
 * Builds synthetic cutscene folders in memory as pairs of path and bytes. testcs and feintro fill
 * a Folder from the small helpers for script blocks, clips, trigger lists and skeletons, and write
 * turns a Folder into its files. The parts are tied together by name: the ANIM_NAME of a role, the
 * name of a clip and the clip of a trigger list have to match, and nothing here checks that they
 * do. The model helpers return files of their own, which a caller adds to the folder's.
 */
#include "testing/cutscene_writer.hpp"

#include <cmath>

#include "testing/flyer_data.hpp"
#include "testing/fpm_writer.hpp"
#include "testing/fsh_writer.hpp"
#include "testing/skl_writer.hpp"

namespace zvk_testing::cutscene {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Stores a value as a rounded count of steps: 1.5 at step 0.01 becomes 150. The result must fit 16
// bits, so step 0.01 reaches about 327 units either way and step 0.001 about 32.7; nothing checks
// this.
std::int16_t fixed(float v, float step) { return static_cast<std::int16_t>(std::lround(v / step)); }

// A mask over `bones` bones that selects a single one. It has one 32-bit word, so `bone` must be
// below 32.
fas::Mask mask_of(std::uint32_t bones, std::uint8_t bone) {
    fas::Mask m;
    m.bits = bones;
    m.words = {1u << bone};
    return m;
}

// One face of a box as a four-vertex strip.
fpm::Draw side(int axis, float offset, float half) {
    std::vector<fpm::Vertex> vs(4);
    const std::array<std::array<float, 2>, 4> corners{{{-half, -half}, {half, -half}, {-half, half}, {half, half}}};
    for (std::size_t i = 0; i < 4; ++i) {
        // The two axes that span the face, taken in cyclic order: axis 1 gives u = 2 and v = 0.
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        vs[i].position[static_cast<std::size_t>(axis)] = offset;
        vs[i].position[static_cast<std::size_t>(u)] = corners[i][0];
        vs[i].position[static_cast<std::size_t>(v)] = corners[i][1];
        // The sign of the offset decides which way the normal points, so that it faces out of a
        // box centred on the origin.
        vs[i].normal[static_cast<std::size_t>(axis)] = offset < 0 ? -1.0f : 1.0f;
        vs[i].uv = {corners[i][0] > 0 ? 1.0f : 0.0f, corners[i][1] > 0 ? 1.0f : 0.0f};
    }
    fpm::Draw d;
    d.format = 0x112;
    // Encoded with the same format value the draw carries, so the bytes and their label agree.
    d.vertices = fpm::encode(d.format, vs);
    // The corners are listed in zigzag order, so these four indices form two triangles that cover
    // the square.
    d.strip = {0, 1, 2, 3};
    return d;
}

// An 8 by 8 two-colour check, stored as BGRA, with its mips.
std::vector<std::uint8_t> check(const std::string& image, std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b) {
    std::vector<std::vector<std::uint8_t>> levels;
    // Makes levels of 8, 4, 2 and 1 pixels; halving 1 gives 0, which ends the loop.
    for (std::uint16_t size = 8; size >= 1; size /= 2) {
        std::vector<std::uint8_t> level;
        for (std::uint16_t y = 0; y < size; ++y)
            for (std::uint16_t x = 0; x < size; ++x) {
                // Each level is a fresh check, not an average of the one above; the single pixel
                // of the last level takes colour a.
                const auto& c = (x + y) % 2 == 0 || size == 1 ? a : b;
                // Swaps red and blue: {170, 110, 50, 255} is stored as 50, 110, 170, 255.
                level.insert(level.end(), {c[2], c[1], c[0], c[3]});
            }
        levels.push_back(std::move(level));
    }
    return write_fsh({{image, {fsh_pixels(0x7D, 8, 8, levels)}}});
}

}  // namespace

Files write(const Folder& folder) {
    const std::string base = "root/cs/" + folder.name + "/";
    Files files;
    files.emplace_back(base + folder.name + ".txt", bytes_of(write_cs_script(folder.script)));
    for (const auto& set : folder.sets) {
        files.emplace_back(base + set.file, fas::write(set.set));
        if (set.skeleton) {
            // The skeleton takes the set's name up to the last dot, so "testcs_med.fas" gets
            // "testcs_med.skl" beside it. A name without a dot is used whole.
            const std::string stem = set.file.substr(0, set.file.rfind('.'));
            files.emplace_back(base + stem + ".skl", *set.skeleton);
        }
    }
    for (const auto& [file, list] : folder.triggers) files.emplace_back(base + file, btf::write(list));
    return files;
}

// The character's name serves both as the block's label and as its CHARACTER entry, so the two
// cannot differ.
CsBlock role(const std::string& character, const std::string& anim) {
    return {"ROLE", character, {{"CHARACTER", character}, {"ANIM_NAME", anim}}};
}

CsBlock character(const std::string& label, TextFields entries) { return {"CHARACTER", label, std::move(entries)}; }

fas::Anim moving(const std::string& name, std::uint32_t frames, std::array<float, 3> from, std::array<float, 3> to,
                 float turn, std::uint32_t bones) {
    fas::Anim a;
    a.name = name;
    a.end_frame = frames;
    a.fps = 24;
    // The order of the masks matches the codecs below: the first selects bone 1 for the turn, the
    // second bone 0 for the path.
    a.masks = {mask_of(bones, 1), mask_of(bones, 0)};
    // The last key sits on the last frame, counted from 0: 48 frames give keys at 0 and 47.
    // `frames` must be at least 1, or the subtraction wraps.
    const auto end = static_cast<std::uint16_t>(frames - 1);
    // The turn uses steps of 0.001, so 0.4 radians become 400, while the positions below use steps
    // of 0.01, so -6 becomes -600.
    a.codecs[0].keyed.push_back({1, {{0, 0, 0}, {0, fixed(turn, 0.001f), 0}}, {0, end}, frames > 255});
    a.codecs[1].keyed.push_back({0,
                                 {{fixed(from[0], 0.01f), fixed(from[1], 0.01f), fixed(from[2], 0.01f)},
                                  {fixed(to[0], 0.01f), fixed(to[1], 0.01f), fixed(to[2], 0.01f)}},
                                 {0, end},
                                 frames > 255});
    return a;
}

// Takes the list by value so that the value vectors can be moved out of it.
btf::List triggers(const std::string& clip, std::vector<std::pair<std::string, std::vector<float>>> named) {
    btf::List list{clip, {}};
    for (auto& [name, values] : named) list.triggers.push_back({0, "", name, std::move(values)});
    return list;
}

std::vector<std::uint8_t> chain_skeleton(const std::vector<std::string>& names) {
    std::vector<skl::Bone> bones(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        bones[i].name = names[i];
        // Bone 0 keeps the default parent and so starts the chain; each later bone hangs on the
        // one before it.
        if (i > 0) bones[i].parent = static_cast<std::uint32_t>(i - 1);
        // Bones after the second keep their default local transform, so bone 1 alone gets an
        // offset.
        if (i == 1) bones[i].local = skl::translation(0, 1, 0);
    }
    return skl::write(bones);
}

// `folder` is joined to the stem as it stands, so it must end in a slash.
Files prop_model(const std::string& folder, const std::string& stem) {
    fpm::Model m;
    m.textures.push_back({stem, 0, 0});
    fpm::Group g;
    // Offset and half size are both 0.3, so the six faces meet at their edges as a cube with sides
    // of 0.6.
    g.children.push_back({{side(0, -0.3f, 0.3f), side(0, 0.3f, 0.3f), side(1, -0.3f, 0.3f), side(1, 0.3f, 0.3f),
                           side(2, -0.3f, 0.3f), side(2, 0.3f, 0.3f)},
                          0});
    m.groups.push_back(std::move(g));
    // The image inside the bank is named by the first four characters of the stem, so "lobbet"
    // gives "lobb", while the file and the model's texture entry use the full stem.
    return {{folder + stem + ".fpm", fpm::write(m)},
            {folder + stem + ".fsh", check(stem.substr(0, 4), {170, 110, 50, 255}, {120, 70, 30, 255})}};
}

Files team_models(const std::string& team) {
    Files files;
    // All seven slots get the same model and skeleton bytes; the paths alone tell them apart.
    for (const char* slot : {"keeper", "chaser1", "chaser2", "chaser3", "beater1", "beater2", "seeker"}) {
        const std::string base = "teams/" + team + "/" + slot;
        files.emplace_back(base + ".fpm", flyer_data::face_model_bytes());
        files.emplace_back(base + ".skl", flyer_data::skeleton_bytes());
    }
    return files;
}

Files csmodel(const std::string& name) { return prop_model("root/csmodels/" + name + "/", name); }

Folder testcs() {
    constexpr std::uint32_t kBody = flyer_data::kBones;
    Folder f;
    f.name = "testcs";
    // Cam1, Scorer, Keeper, Lobbet and Trophy are declared by CHARACTER blocks before their roles;
    // TEAM1_CHASER2 and team2_beater2 have a role and no such block.
    f.script = {
        {"CUTSCENE", "testcs", {{"FADE_IN_INITIAL_SECS", "0.25"}, {"FADE_OUT_SECS", "0.5"}, {"REORIENT_ANGLES", "0 0 0"}}},
        character("Cam1", {{"CHARACTER_TYPE", "eCAMERA"}}),
        character("Scorer", {{"CHARACTER_TYPE", "eGOAL_SCORER"}, {"MOTION_TYPE", "eTEAM_ABSOLUTE"}}),
        character("Keeper", {{"CHARACTER_TYPE", "eKEEPER"}, {"TEAMCODE_TYPE", "eOTHER_TEAM"}}),
        character("Lobbet", {{"CHARACTER_TYPE", "eLOBBET"}}),
        character("Trophy", {{"MODEL_NAME", "brkcup_gold"}}),
        role("Cam1", "testcs_cam_orbit"),
        role("Scorer", "testcs_scorer_rise"),
        role("TEAM1_CHASER2", "testcs_mate_swoop"),
        role("Keeper", "testcs_keeper_slump"),
        role("team2_beater2", "testcs_beater_turn"),
        role("Lobbet", "testcs_lobbet_toss"),
        role("Trophy", "testcs_trophy_lift"),
    };
    fas::Set cam;
    cam.name = "testcs_cam";
    // From the left and low to the right and higher, swinging to keep the scorer in view.
    cam.anims.push_back(moving("testcs_cam_orbit", 60, {-1.5f, 0, -6}, {1.5f, 0.5f, -5.5f}, -0.2f, 2));
    fas::Set med;
    med.name = "testcs_med";
    med.anims.push_back(moving("testcs_scorer_rise", 48, {-1.2f, -0.5f, 0}, {-1.2f, 1.5f, 0}, 0.4f, kBody));
    med.anims.push_back(moving("testcs_mate_swoop", 48, {-5, 2, 3}, {-3, 0.5f, 2}, -0.2f, kBody));
    med.anims.push_back(moving("testcs_keeper_slump", 48, {2, 1, 4}, {2.5f, -0.5f, 4}, 0.1f, kBody));
    med.anims.push_back(moving("testcs_beater_turn", 36, {5, 2.5f, 6}, {3.5f, 2.5f, 5}, 1.2f, kBody));
    fas::Set lbt;
    lbt.name = "testcs_lbt";
    // The toss and the trophy clip share this set, and both use two bones to match the two-bone
    // chain written beside it.
    lbt.anims.push_back(moving("testcs_lobbet_toss", 48, {0.5f, -1, -1}, {0, 2, -2}, 3.0f, 2));
    lbt.anims.push_back(moving("testcs_trophy_lift", 30, {1, 0, 0}, {1, 1, 0}, 0, 2));
    f.sets = {{"testcs_cam.fas", cam, chain_skeleton({"cam_root", "camera"})},
              {"testcs_med.fas", med, flyer_data::skeleton_bytes()},
              {"testcs_lbt.fas", lbt, chain_skeleton({"lbt_root", "lbt_ball"})}};
    // Five of the seven clips get a list; the keeper's and the beater's have none. The last value
    // on the scorer's clip, 1.75, still falls inside its 48 frames, which last 2 s at 24 fps.
    btf::Btf list;
    list.lists = {
        triggers("testcs_cam_orbit", {{"CS_CAM_LENS_35", {0}}}),
        triggers("testcs_scorer_rise", {{"ON_AUDIO_UENG_CHEER", {0}},
                                        {"ON_AUDIO_CROWD_ROAR", {0}},
                                        {"CS_SUBT_GOAL", {0.5f}},
                                        {"ON_CS_SLOWMO_0.5", {1.0f}},
                                        {"OFF_CS_SLOWMO_0.5", {1.5f}},
                                        {"ON_AUDIO_SPEECH_TBW01WINBRK", {1.75f}}}),
        triggers("testcs_mate_swoop", {{"ON_AUDIO_CROWDCUT_CROWD01", {0.25f, 1.25f}}}),
        triggers("testcs_lobbet_toss", {{"ON_AUDIO_BALL_BOUNCE", {1.25f}}}),
        triggers("testcs_trophy_lift", {{"ON_AUDIO_FANFARE", {1.0f}}}),
    };
    f.triggers = {{"testcs.btf", list}};
    return f;
}

Folder feintro() {
    constexpr std::uint32_t kBody = flyer_data::kBones;
    Folder f;
    f.name = "feintro";
    f.script = {
        {"CUTSCENE", "feintro", {{"FADE_IN_INITIAL_SECS", "0.5"}, {"FADE_OUT_SECS", "0.5"}}},
        character("Cam1", {{"CHARACTER_TYPE", "eCAMERA"}}),
        role("Cam1", "feintro_cam_sweep"),
        role("TEAM1_CHASER1", "feintro_home_glide"),
        role("TEAM2_CHASER1", "feintro_away_glide"),
    };
    fas::Set cam;
    cam.name = "feintro_cam";
    // All three clips run 192 frames, which is 8 s at 24 fps, so they end together and the trigger
    // at 6.0 below falls inside them.
    cam.anims.push_back(moving("feintro_cam_sweep", 192, {-3, 1, -8}, {3, 2, -7}, 0.3f, 2));
    fas::Set med;
    med.name = "feintro_med";
    med.anims.push_back(moving("feintro_home_glide", 192, {-4, 0, 2}, {-1, 1, 1}, 0.3f, kBody));
    med.anims.push_back(moving("feintro_away_glide", 192, {4, 1, 3}, {1, 0, 2}, -0.3f, kBody));
    f.sets = {{"feintro_cam.fas", cam, chain_skeleton({"cam_root", "camera"})},
              {"feintro_med.fas", med, flyer_data::skeleton_bytes()}};
    btf::Btf list;
    list.lists = {
        triggers("feintro_cam_sweep", {{"CS_CAM_LENS_28", {0}}}),
        triggers("feintro_home_glide", {{"CS_SUBT_Intro", {0.5f}},
                                        {"ON_CS_SLOWMO_0.5", {1.0f}},
                                        {"OFF_CS_SLOWMO_0.5", {1.5f}},
                                        {"CS_SUBT_Intro_END", {6.0f}}}),
    };
    f.triggers = {{"feintro.btf", list}};
    return f;
}

Files testcs_files() {
    Files files = write(testcs());
    // Adds the model and texture of the Lobbet and no others: the players' files come from
    // team_models, and the trophy's brkcup_gold gets none. The temporary list lives for the whole
    // loop, so its entries can be moved out.
    for (auto& file : csmodel("lobbet")) files.push_back(std::move(file));
    return files;
}

}  // namespace zvk_testing::cutscene
