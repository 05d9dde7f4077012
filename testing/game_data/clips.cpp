/*
 * Builds the riders' and the Whisket's animation sets from poses written as angles per bone. Small
 * functions return whole poses, the key builders place variations of them on frames, and anim
 * turns the listed bones of those keys into channels of integer angles with a mask. rider_set
 * collects the results by name, with the body, cape, hair and broom tail in separate clips that
 * key separate bones. request_names lists the action clips among them, so its strings and those in
 * rider_set have to be changed together. The Whisket's skeleton and set are written directly,
 * without the pose helpers.
 */
#include "testing/game_data/clips.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "testing/game_data/figure.hpp"
#include "testing/skl_writer.hpp"

namespace zvk_testing::game_data::clips {
namespace {

using namespace figure;
using Angles = std::array<float, 3>;  // about x (lean forward), y (turn left), z (roll right)

// One rotation per bone, as the clips' keys hold them.
struct Pose {
    // Starts at zero, so a bone that a pose doesn't name has no turn of its own.
    std::array<Angles, kBoneCount> r{};
    // Replaces all three angles of the bone, so a caller that changes one axis of an existing pose
    // has to repeat the others. Both calls return the pose itself, for chaining.
    Pose& set(Bone b, Angles a) {
        r[b] = a;
        return *this;
    }
    Pose& add(Bone b, Angles a) {
        for (int i = 0; i < 3; ++i) r[b][static_cast<std::size_t>(i)] += a[static_cast<std::size_t>(i)];
        return *this;
    }
};

// Adds angle by angle, which is how a sway or a recoil is laid over a base pose. The left pose is
// a copy, so neither operand changes.
Pose operator+(Pose a, const Pose& b) {
    for (std::size_t i = 0; i < kBoneCount; ++i) a.add(static_cast<Bone>(i), b.r[i]);
    return a;
}

// Also serves for subtraction: a + scaled(b, -1) is the difference between two poses, as hit_keys
// uses it.
Pose scaled(Pose p, float k) {
    for (auto& a : p.r)
        for (float& v : a) v *= k;
    return p;
}

// Which bones a clip keys: the body for the body's layers, the cape, the
// hair or the broom's tail for theirs.
constexpr std::array kBody{kRoot,     kPelvis,        kSpine,         kChest,       kNeck,       kHead,
                           kLeftUpperArm, kLeftForeArm, kLeftHand,  kRightUpperArm, kRightForeArm, kRightHand,
                           kLeftThigh, kLeftShin,     kRightThigh,   kRightShin, kBroom};
// These three lists share no bone with kBody, so a cape, hair or tail clip never keys a bone that
// a body clip keys.
constexpr std::array kCapeBones{kCape1, kCape2};
constexpr std::array kHairBones{kHair};
constexpr std::array kTailBones{kBroomTail1, kBroomTail2};

// Holds a full pose, but anim reads just the bones of its list from it; angles set on other bones
// are dropped.
struct Keyed {
    std::uint16_t frame;
    Pose pose;
};

// Gives each listed bone one channel with a key for every entry of `keys`, in the order given, so
// the entries have to come in rising frames. A bone the pose leaves at zero is still keyed, to
// zero. At the default rate 24 frames last one second.
fas::Anim anim(std::string name, std::uint32_t frames, std::span<const Bone> bones, const std::vector<Keyed>& keys,
               float fps = 24) {
    fas::Anim a;
    a.name = std::move(name);
    a.end_frame = frames;
    a.fps = fps;
    fas::Mask rotated;
    rotated.bits = kBoneCount;
    rotated.words = {0};
    for (Bone b : bones) {
        // The mask is a single word, so each bone's index has to be below 32.
        rotated.words[0] |= 1u << b;
        fas::KeyedChannel c;
        c.bone = b;
        for (const Keyed& k : keys) {
            // The sign change happens here alone, so poses stay in the rider's own left and right.
            // A head turned left by 0.25 is stored as -250 about y, while a forward lean of 0.28
            // stays +280. Sixteen bits hold up to about 32.7 radians, well above the full turn of
            // the barrel roll.
            const Angles& e = k.pose.r[b];
            // Keys are thousandths of a radian; the poses are written for a
            // rider whose left is +x, the skeleton has its right there.
            c.keys.push_back({static_cast<std::int16_t>(std::lround(e[0] * 1000)),
                              static_cast<std::int16_t>(std::lround(-e[1] * 1000)),
                              static_cast<std::int16_t>(std::lround(-e[2] * 1000))});
            c.times.push_back(k.frame);
        }
        a.codecs[0].keyed.push_back(std::move(c));
    }
    a.masks = {rotated};
    return a;
}

// A loop of `frames`: `base` swayed by `sway` on a sine, `samples` keys.
std::vector<Keyed> loop(const Pose& base, const Pose& sway, std::uint16_t frames, int samples = 4) {
    // With four samples the sine gives 0, 1, 0 and -1, so the sway is reached once each way with
    // the base pose between. A 48-frame loop has its keys at 0, 12, 24 and 36. No key repeats the
    // first pose at the end frame.
    std::vector<Keyed> out;
    for (int k = 0; k < samples; ++k) {
        const float s = std::sin(2 * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(samples));
        out.push_back({static_cast<std::uint16_t>(frames * k / samples), base + scaled(sway, s)});
    }
    return out;
}

// The riding poses.
Pose hover() { return Pose{}.set(kSpine, {-0.05f, 0, 0}).set(kLeftThigh, {-0.1f, 0, 0}).set(kRightThigh, {-0.1f, 0, 0}); }
// The shins have opposite signs, so one leg swings forward as the other swings back.
Pose hover_sway() {
    return Pose{}.set(kSpine, {0.04f, 0, 0}).set(kHead, {0.05f, 0.25f, 0}).set(kLeftShin, {0.12f, 0, 0}).set(kRightShin, {-0.12f, 0, 0});
}
// The neck and head take back 0.4 of the 0.43 radians that the spine and chest lean forward. Most
// action clips start or end on this pose, so a change here moves them too.
Pose fly() {
    return Pose{}.set(kSpine, {0.28f, 0, 0}).set(kChest, {0.15f, 0, 0}).set(kNeck, {-0.2f, 0, 0}).set(kHead, {-0.2f, 0, 0})
        .set(kLeftThigh, {0.1f, 0, 0}).set(kRightThigh, {0.1f, 0, 0}).set(kLeftShin, {-0.15f, 0, 0}).set(kRightShin, {-0.15f, 0, 0});
}
Pose fly_sway() { return Pose{}.set(kRoot, {0.03f, 0, 0.03f}).set(kSpine, {0.03f, 0, 0}).set(kHead, {0, 0.06f, 0}); }
// The same balance as in fly, further down: 0.75 radians forward in the spine and chest, 0.7 back
// in the neck and head.
Pose boost() {
    return Pose{}.set(kSpine, {0.5f, 0, 0}).set(kChest, {0.25f, 0, 0}).set(kNeck, {-0.35f, 0, 0}).set(kHead, {-0.35f, 0, 0})
        .set(kLeftUpperArm, {0.25f, 0, 0}).set(kRightUpperArm, {0.25f, 0, 0}).set(kLeftForeArm, {-0.35f, 0, 0})
        .set(kRightForeArm, {-0.35f, 0, 0}).set(kLeftThigh, {0.25f, 0, 0}).set(kRightThigh, {0.25f, 0, 0})
        .set(kLeftShin, {-0.3f, 0, 0}).set(kRightShin, {-0.3f, 0, 0});
}
// Banking into a turn to the left (+1) or the right (-1).
Pose bank(float side) {
    // Positive z rolls right, so a left turn (+1) gives the root -0.5. The spine and head repeat
    // fly's leans of 0.28 and -0.2 because set would otherwise clear them.
    return fly().set(kRoot, {0, 0, -0.5f * side}).set(kSpine, {0.28f, 0.1f * side, -0.12f * side}).set(kHead, {-0.2f, 0.35f * side, 0});
}
Pose brake() {
    return Pose{}.set(kRoot, {-0.35f, 0, 0}).set(kSpine, {-0.35f, 0, 0}).set(kChest, {-0.1f, 0, 0}).set(kHead, {0.35f, 0, 0})
        .set(kLeftForeArm, {-0.35f, 0, 0}).set(kRightForeArm, {-0.35f, 0, 0}).set(kLeftThigh, {-0.35f, 0, 0})
        .set(kRightThigh, {-0.35f, 0, 0}).set(kLeftShin, {0.3f, 0, 0}).set(kRightShin, {0.3f, 0, 0});
}
// The Lobbet held out in the right hand.
Pose holding(Pose p) {
    // Overwrites the right arm and nothing else, so it goes around a finished pose. The hover and
    // fly sways don't touch that arm, which therefore stays still in the loops with the ball.
    return p.set(kRightUpperArm, {-0.7f, 0, -0.8f}).set(kRightForeArm, {-0.9f, 0, 0}).set(kRightHand, {0, 0, 0.3f});
}

// Right arm raised behind the shoulder, the chest turned back.
Pose wound(Pose p, float power) {
    // More power raises the arm further and turns the chest further back: at 0 the arm is at -2.7
    // and the chest at -0.35, at 1 they are at -2.9 and -0.55.
    return p.set(kRightUpperArm, {-2.7f - 0.2f * power, 0, -0.35f}).set(kRightForeArm, {-0.9f, 0, 0})
        .set(kChest, {-0.05f, -0.35f - 0.2f * power, 0}).set(kSpine, {0.05f, -0.1f, 0});
}
// The arm's swing through to quadrant q ("f", "l", "r", "b").
Pose released(Pose p, char q, float power) {
    // The chest's own follow-through of 0.3 is added to this, so it ends at 0.9 for "l", 0.3 for
    // "f", -0.3 for "r" and -0.6 for "b". Power changes the forward lean alone; the arm depends on
    // the quadrant.
    const float turn = q == 'l' ? 0.6f : q == 'r' ? -0.6f : q == 'b' ? -0.9f : 0.0f;
    p.set(kChest, {0.1f + 0.15f * power, 0.3f + turn, 0}).set(kSpine, {0.15f + 0.2f * power, 0.1f + turn * 0.3f, 0});
    if (q == 'b') return p.set(kRightUpperArm, {-3.0f, 0, 0.3f}).set(kRightForeArm, {-0.2f, 0, 0});
    if (q == 'r') return p.set(kRightUpperArm, {-1.2f, 0, -1.3f}).set(kRightForeArm, {-0.2f, 0, 0});
    if (q == 'l') return p.set(kRightUpperArm, {-1.4f, 0.4f, 0.5f}).set(kRightForeArm, {-0.3f, 0, 0});
    // Reached by "f" and by any letter not handled above.
    return p.set(kRightUpperArm, {-1.5f, 0, -0.1f}).set(kRightForeArm, {-0.15f, 0, 0});
}
Pose followed(Pose p, char q) {
    // A throw to the back follows through like one to the front, without an extra turn.
    const float turn = q == 'l' ? 0.5f : q == 'r' ? -0.5f : 0.0f;
    return p.set(kChest, {0.2f, 0.2f + turn, 0}).set(kRightUpperArm, {-0.6f, 0, -0.2f}).set(kRightForeArm, {-0.2f, 0, 0});
}

// Every key is built from the same fly pose, not from the key before it, so nothing of the wind-up
// carries over into the release or the follow-through. Whole-number division places the keys: 24
// frames give 0, 7, 12, 16 and 24, and 28 give 0, 8, 14, 19 and 28.
std::vector<Keyed> throw_keys(char q, float power, std::uint16_t frames) {
    const Pose base = fly();
    return {{0, wound(base, power)},
            {static_cast<std::uint16_t>(frames * 3 / 10), wound(base, power + 0.5f)},
            {static_cast<std::uint16_t>(frames / 2), released(base, q, power)},
            {static_cast<std::uint16_t>(frames * 7 / 10), followed(base, q)},
            {frames, base}};
}

// A reach for the ball on the left (+1) or right (-1), high or at the side.
std::vector<Keyed> catch_keys(float side, bool high) {
    // The side picks the arm and also signs its roll and the chest's and head's turn, so one set
    // of numbers serves both sides.
    const Bone upper = side > 0 ? kLeftUpperArm : kRightUpperArm;
    const Bone fore = side > 0 ? kLeftForeArm : kRightForeArm;
    const Pose base = fly();
    Pose reach = base;
    reach.set(upper, {-0.8f, 0, side * (high ? 2.3f : 1.4f)}).set(fore, {-0.2f, 0, 0}).set(kChest, {0, 0.4f * side, -0.1f * side})
        .set(kHead, {high ? -0.4f : 0.0f, 0.4f * side, 0});
    Pose caught = reach;
    caught.set(fore, {-1.2f, 0, 0});
    // The frames are fixed, so the clip has to be 24 long. It ends on the exact first pose of
    // "med_na_na_fly_c_lb", with the right arm holding the ball even after a catch on the left.
    return {{0, base}, {6, reach}, {10, caught}, {24, holding(base)}};
}

// Knocked from quadrant q: thrown away from the blow, arms flung.
std::vector<Keyed> hit_keys(char q) {
    const Pose base = fly();
    Pose hit = base;
    // The arms are flung for every quadrant; the lines below add the body's part for the one that
    // matches. A blow from the left rolls the root right by 0.6, away from it.
    hit.set(kLeftUpperArm, {-1.4f, 0, 0.8f}).set(kRightUpperArm, {-1.4f, 0, -0.8f});
    if (q == 'f') hit.set(kSpine, {-0.6f, 0, 0}).set(kHead, {-0.5f, 0, 0}).set(kRoot, {-0.3f, 0, 0});
    if (q == 'b') hit.set(kSpine, {0.7f, 0, 0}).set(kHead, {0.4f, 0, 0}).set(kRoot, {0.25f, 0, 0});
    if (q == 'l') hit.set(kRoot, {0, 0, 0.6f}).set(kSpine, {0.1f, 0, 0.35f}).set(kHead, {0, -0.3f, 0.3f});
    if (q == 'r') hit.set(kRoot, {0, 0, -0.6f}).set(kSpine, {0.1f, 0, -0.35f}).set(kHead, {0, 0.3f, -0.3f});
    // The third key is 40 percent of the way from the base to the hit. For "f" the spine goes from
    // 0.28 to -0.6, then to 0.28 + 0.4 * -0.88 = -0.072, and back to 0.28. The fixed frames need a
    // clip of 30.
    return {{0, base}, {4, hit}, {14, base + scaled(hit + scaled(base, -1), 0.4f)}, {30, base}};
}

// A beater's swing of the bat, forehand on the right or backhand across to the left.
std::vector<Keyed> swing_keys(bool left, float power) {
    const Pose base = fly();
    // Power scales the chest's turn in the strike and the follow-through, not the backswing or the
    // arm: at 1.3 a forehand's chest turns 0.65 and then 1.04 instead of 0.5 and 0.8. The
    // follow-through names no forearm, so that returns to fly's zero.
    Pose back = base, strike = base, through = base;
    if (left) {
        back.set(kChest, {0, 0.55f, 0}).set(kRightUpperArm, {-1.6f, 0.3f, 0.3f}).set(kRightForeArm, {-1.2f, 0, 0});
        strike.set(kChest, {0.1f, -0.5f * power, 0}).set(kRightUpperArm, {-1.5f, 0, -1.5f}).set(kRightForeArm, {-0.2f, 0, 0});
        through.set(kChest, {0.1f, -0.8f * power, 0}).set(kRightUpperArm, {-1.0f, 0, -1.9f});
    } else {
        back.set(kChest, {0, -0.6f, 0}).set(kRightUpperArm, {-1.4f, 0, -1.8f}).set(kRightForeArm, {-1.0f, 0, 0});
        strike.set(kChest, {0.1f, 0.5f * power, 0}).set(kRightUpperArm, {-1.8f, 0, -0.6f}).set(kRightForeArm, {-0.2f, 0, 0});
        through.set(kChest, {0.1f, 0.8f * power, 0}).set(kRightUpperArm, {-1.4f, 0.3f, 0.4f});
    }
    return {{0, base}, {6, back}, {11, strike}, {16, through}, {26, base}};
}

std::vector<Keyed> lean_keys(const Pose& peak, std::uint16_t frames) {
    const Pose base = fly();
    // Two equal keys hold the peak through the middle third, frames 8 to 16 of a 24-frame clip.
    return {{0, base}, {static_cast<std::uint16_t>(frames / 3), peak}, {static_cast<std::uint16_t>(frames * 2 / 3), peak}, {frames, base}};
}

fas::Anim body(std::string name, std::uint16_t frames, const std::vector<Keyed>& keys) {
    return anim(std::move(name), frames, kBody, keys);
}

}  // namespace

// Each of the 42 names here has a clip in rider_set. The looping layers, brakes, cape, hair and
// tail clips are not listed.
std::vector<std::string> request_names() {
    std::vector<std::string> out = {"med_na_kpch_throw_ph_lb", "med_na_kpch_throw_ch_lb", "med_na_ch_volley_hit7fr",
                                    "med_na_ch_shoot_xfh_lb", "med_na_ch_bsttackle", "med_na_ch_bsttackle_miss",
                                    "med_na_ch_bsttackle_end", "med_na_na_flyroll_c", "sml_na_sk_catchwhisket_na",
                                    "sml_na_sk_flycatch", "sml_na_sk_bargeLeft_c", "sml_na_sk_bargeright_c",
                                    "sml_na_sk_gethit_l", "sml_na_sk_gethit_r"};
    for (const char* q : {"f", "r", "b", "l"}) {
        out.push_back(std::string("med_na_kpch_throw_") + q + "s_lb");
        out.push_back(std::string("med_na_kpch_throw_") + q + "h_lb");
        out.push_back(std::string("med_na_kpch_gethit_") + q);
        out.push_back(std::string("med_na_bt_gethit_") + q);
    }
    for (const char* s : {"l", "r"}) {
        out.push_back(std::string("med_na_kpch_catch_") + s + "h_lb");
        out.push_back(std::string("med_na_kpch_catch_") + s + "s_lb");
        out.push_back(std::string("med_na_ch_tackle_") + s + "_lb");
        out.push_back(std::string("med_na_ch_pushmiss_") + s + "_lb");
        out.push_back(std::string("med_na_bt_hitbg_") + s + "1");
        out.push_back(std::string("med_na_bt_hitbg_") + s + "2");
    }
    return out;
}

fas::Set rider_set() {
    fas::Set set;
    set.name = "rider";
    auto& a = set.anims;
    // Adds one swayed loop of the body's bones, four keys long.
    const auto base = [&](const std::string& name, const Pose& pose, const Pose& sway, std::uint16_t frames) {
        a.push_back(body(name, frames, loop(pose, sway, frames)));
    };
    // The body's layers: hover, fly, boost, the turns and the brakes.
    base("med_na_na_hover_c", hover(), hover_sway(), 48);
    base("med_na_na_hover_c_lb", holding(hover()), hover_sway(), 48);
    base("med_na_bt_hover_c", hover(), hover_sway(), 48);
    base("med_na_na_fly_c", fly(), fly_sway(), 24);
    base("med_na_na_fly_c_lb", holding(fly()), fly_sway(), 24);
    base("med_na_bt_fly_c", fly(), fly_sway(), 24);
    base("sml_na_sk_flymed_c", fly(), fly_sway(), 24);
    base("med_na_na_fly_bst_c", boost(), fly_sway(), 16);
    base("med_na_na_fly_bst_c_lb", holding(boost()), fly_sway(), 16);
    base("med_na_bt_fly_bst", boost(), fly_sway(), 16);
    base("sml_na_sk_flycrouch_c", boost(), fly_sway(), 16);
    // The right arm's boost angles are replaced here; the left arm keeps them.
    base("sml_na_sk_flypose_c", boost().set(kRightUpperArm, {-1.3f, 0, -0.2f}).set(kRightForeArm, {-0.2f, 0, 0}), fly_sway(), 16);
    for (const auto& [suffix, side] : {std::pair{"left", 1.0f}, std::pair{"right", -1.0f}}) {
        base(std::string("med_na_na_fly") + suffix + "_c", bank(side), fly_sway(), 24);
        base(std::string("med_na_na_fly") + suffix + "_c_lb", holding(bank(side)), fly_sway(), 24);
        base(std::string("sml_na_na_fly") + suffix + "_c", bank(side), fly_sway(), 24);
        base(std::string("med_na_bt_fly") + suffix + "_c", bank(side), fly_sway(), 24);
    }
    // The brake is reached at frame 8 and held to the end, so these clips finish braked and don't
    // return to flying.
    for (const char* name : {"med_na_kpch_brake_c", "sml_na_sk_brake_c", "med_na_bt_brake_c"})
        a.push_back(body(name, 24, {{0, fly()}, {8, brake()}, {24, brake()}}));
    // Both poses are wrapped in holding, so the right arm doesn't move while the body brakes.
    a.push_back(body("med_na_na_slowdown_c_lb", 24, {{0, holding(fly())}, {8, holding(brake())}, {24, holding(brake())}}));

    // The cape streams behind, or swings forward under the brake.
    const Pose stream = Pose{}.set(kCape1, {0.35f, 0, 0}).set(kCape2, {0.25f, 0, 0});
    // The sway on the lower cape bone is as large as its resting angle, so it swings between 0 and
    // 0.5 when streaming and between -0.5 and 0 under the brake.
    const Pose flutter = Pose{}.set(kCape1, {0.1f, 0, 0.05f}).set(kCape2, {0.25f, 0.1f, 0});
    const Pose forward = Pose{}.set(kCape1, {0.05f, 0, 0}).set(kCape2, {-0.25f, 0, 0});
    for (const char* prefix : {"med", "sml"}) {
        a.push_back(anim(std::string(prefix) + "_na_na_cape_slow_straight", 12, kCapeBones, loop(stream, flutter, 12)));
        a.push_back(anim(std::string(prefix) + "_na_na_cape_slow_brake", 24, kCapeBones, loop(forward, flutter, 24)));
    }

    // Hair and broom tail: a cycle and a held swish each way.
    a.push_back(anim("hair_cycle", 12, kHairBones, loop(Pose{}.set(kHair, {0.2f, 0, 0}), Pose{}.set(kHair, {0.12f, 0, 0.1f}), 12)));
    // Eases to 85 percent by frame 12 rather than freezing: hair_up goes from 0.9 to 0.765. There
    // is no later key, though the clip runs to 24.
    const auto held = [&](const std::string& name, std::span<const Bone> bones, const Pose& p) {
        a.push_back(anim(name, 24, bones, {{0, p}, {12, scaled(p, 0.85f)}}));
    };
    held("hair_up", kHairBones, Pose{}.set(kHair, {0.9f, 0, 0}));
    held("hair_down", kHairBones, Pose{}.set(kHair, {-0.3f, 0, 0}));
    held("hair_left", kHairBones, Pose{}.set(kHair, {0.2f, 0, 0.6f}));
    held("hair_right", kHairBones, Pose{}.set(kHair, {0.2f, 0, -0.6f}));
    a.push_back(anim("broomtail_cycle", 12, kTailBones,
                     loop(Pose{}, Pose{}.set(kBroomTail1, {0.03f, 0.06f, 0}).set(kBroomTail2, {0.05f, 0.12f, 0}), 12)));
    held("broomtail_up", kTailBones, Pose{}.set(kBroomTail1, {0.15f, 0, 0}).set(kBroomTail2, {0.25f, 0, 0}));
    held("broomtail_down", kTailBones, Pose{}.set(kBroomTail1, {-0.15f, 0, 0}).set(kBroomTail2, {-0.25f, 0, 0}));
    held("broomtail_left", kTailBones, Pose{}.set(kBroomTail1, {0, -0.2f, 0}).set(kBroomTail2, {0, -0.3f, 0}));
    held("broomtail_right", kTailBones, Pose{}.set(kBroomTail1, {0, 0.2f, 0}).set(kBroomTail2, {0, 0.3f, 0}));

    // The arena's requests.
    a.push_back(body("med_na_kpch_throw_ph_lb", 48, {{0, wound(fly(), 0)}, {24, wound(fly(), 0.3f)}, {48, wound(fly(), 0)}}));
    a.push_back(body("med_na_kpch_throw_ch_lb", 24, {{0, wound(fly(), 0)}, {24, wound(fly(), 0.5f)}}));
    for (const char q : {'f', 'r', 'b', 'l'}) {
        // The "s" throws have power 0 and 24 frames, the "h" throws power 1 and 28, so the
        // stronger ones wind further back and take longer.
        a.push_back(body(std::string("med_na_kpch_throw_") + q + "s_lb", 24, throw_keys(q, 0, 24)));
        a.push_back(body(std::string("med_na_kpch_throw_") + q + "h_lb", 28, throw_keys(q, 1, 28)));
        a.push_back(body(std::string("med_na_kpch_gethit_") + q, 30, hit_keys(q)));
        a.push_back(body(std::string("med_na_bt_gethit_") + q, 30, hit_keys(q)));
    }
    a.push_back(body("med_na_ch_shoot_xfh_lb", 28, throw_keys('f', 1.5f, 28)));
    a.push_back(body("med_na_ch_volley_hit7fr", 14,
                     {{0, wound(fly(), 0)}, {7, released(fly(), 'f', 1)}, {14, fly()}}));
    for (const auto& [s, side] : {std::pair{"l", 1.0f}, std::pair{"r", -1.0f}}) {
        a.push_back(body(std::string("med_na_kpch_catch_") + s + "h_lb", 24, catch_keys(side, true)));
        a.push_back(body(std::string("med_na_kpch_catch_") + s + "s_lb", 24, catch_keys(side, false)));
        const Bone upper = side > 0 ? kLeftUpperArm : kRightUpperArm;
        Pose shove = fly();
        // A left shove (+1) rolls the root left and throws out the left arm; the right one mirrors
        // it.
        shove.set(kRoot, {0, 0, -0.45f * side}).set(kChest, {0.1f, 0.45f * side, 0}).set(upper, {-0.5f, 0, 1.5f * side});
        a.push_back(body(std::string("med_na_ch_tackle_") + s + "_lb", 24, lean_keys(shove, 24)));
        Pose miss = shove;
        // Starts from the shove and replaces its root and spine, so the arm and chest stay out
        // while the body rolls further: 0.7 instead of 0.45.
        miss.set(kRoot, {0.1f, 0, -0.7f * side}).set(kSpine, {0.3f, 0, -0.3f * side});
        a.push_back(body(std::string("med_na_ch_pushmiss_") + s + "_lb", 24, {{0, fly()}, {6, shove}, {12, miss}, {24, fly()}}));
        // The left hit is the backhand, since the bat stays in the right hand on both sides.
        a.push_back(body(std::string("med_na_bt_hitbg_") + s + "1", 26, swing_keys(side > 0, 1)));
        a.push_back(body(std::string("med_na_bt_hitbg_") + s + "2", 26, swing_keys(side > 0, 1.3f)));
    }
    // The tackle holds this pose from frame 8 to 16 and then returns to flying. The miss and the
    // end clips start on the charge itself, so they join on to the held part, not to the tackle's
    // last frame.
    const Pose charge = boost().set(kChest, {0.3f, 0.35f, 0}).set(kRightUpperArm, {-0.2f, 0, -0.6f});
    a.push_back(body("med_na_ch_bsttackle", 24, lean_keys(charge, 24)));
    a.push_back(body("med_na_ch_bsttackle_miss", 24,
                     {{0, charge}, {8, charge + Pose{}.set(kRoot, {0.2f, 0, 0.6f})}, {16, fly().set(kRoot, {0, 0, -0.3f})}, {24, fly()}}));
    a.push_back(body("med_na_ch_bsttackle_end", 20, {{0, charge}, {8, brake()}, {20, fly()}}));
    // A barrel roll about the shaft.
    std::vector<Keyed> roll;
    // Quarter turns at frames 0, 6, 12, 18 and 24. The first and last keys are the same
    // orientation, so without the ones between them nothing would say that the rider goes round,
    // or which way.
    for (std::uint16_t k = 0; k <= 4; ++k) roll.push_back({static_cast<std::uint16_t>(k * 6), fly().set(kRoot, {0, 0, -1.5708f * k})});
    a.push_back(body("med_na_na_flyroll_c", 24, roll));

    // The seeker's grab for the Whisket and its shoves in the race.
    Pose reach = fly();
    reach.set(kSpine, {0.35f, 0, 0}).set(kRightUpperArm, {-1.9f, 0, -0.1f}).set(kRightForeArm, {-0.1f, 0, 0}).set(kHead, {-0.4f, 0, 0});
    Pose grab = reach;
    // Only the forearm folds in, so the body and upper arm stay at full reach while the hand
    // closes.
    grab.set(kRightForeArm, {-1.3f, 0, 0});
    Pose raised = fly();
    raised.set(kRightUpperArm, {-2.8f, 0, -0.2f}).set(kRightForeArm, {-0.3f, 0, 0}).set(kSpine, {-0.1f, 0, 0});
    // Ends with the arm held up from frame 24 to 36, while the shorter "sml_na_sk_flycatch" uses
    // the same reach and grab and goes back to flying.
    a.push_back(body("sml_na_sk_catchwhisket_na", 36, {{0, fly()}, {8, reach}, {12, grab}, {24, raised}, {36, raised}}));
    a.push_back(body("sml_na_sk_flycatch", 18, {{0, fly()}, {6, reach}, {10, grab}, {18, fly()}}));
    for (const auto& [name, side] : {std::pair{"sml_na_sk_bargeLeft_c", 1.0f}, std::pair{"sml_na_sk_bargeright_c", -1.0f}})
        a.push_back(body(name, 24, lean_keys(fly().set(kRoot, {0, 0, -0.5f * side}).set(kChest, {0.1f, 0.4f * side, -0.2f * side}), 24)));
    a.push_back(body("sml_na_sk_gethit_l", 30, hit_keys('l')));
    a.push_back(body("sml_na_sk_gethit_r", 30, hit_keys('r')));
    return set;
}

std::vector<std::uint8_t> whisket_skeleton() {
    std::vector<skl::Bone> bones(3);
    bones[0].name = "root";
    bones[1].name = "wingL";
    bones[1].parent = 0;
    // The wing offsets repeat the bone places that write_balls skins the mesh to; a change to one
    // has to be made in the other.
    bones[1].local = skl::translation(0.07f, 0.02f, 0);
    bones[2].name = "wingR";
    bones[2].parent = 0;
    bones[2].local = skl::translation(-0.07f, 0.02f, 0);
    return skl::write(bones);
}

fas::Set whisket_set() {
    fas::Set set;
    set.name = "whisket";
    fas::Anim a;
    a.name = "Whisket_Flutter";
    a.end_frame = 6;
    a.fps = 30;
    // Bits 1 and 2 are set, for the two wings; the root has no keys.
    fas::Mask rotated{3, {0b110}, 0};
    a.masks = {rotated};
    for (std::uint8_t bone : {1, 2}) {
        // The wings mirror each other: bone 1 goes from 800 to -400 and bone 2 from -800 to 400,
        // in thousandths of a radian. These keys don't pass through anim, so their signs are
        // stored as written. With 6 frames at 30 a second, a beat takes a fifth of a second.
        const std::int16_t up = bone == 1 ? 800 : -800;
        a.codecs[0].keyed.push_back({bone, {{0, 0, up}, {0, 0, static_cast<std::int16_t>(-up / 2)}}, {0, 3}, false});
    }
    set.anims.push_back(std::move(a));
    return set;
}

}  // namespace zvk_testing::game_data::clips
