/*
 * Builds the smallest clips, trigger lists and poses that playback tests need, all by value or
 * behind a shared pointer to const, so tests share no mutable state.
 */
#pragma once
// Small clips built in memory for the playback and controller tests.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zvk_anim/clip.hpp"
#include "zvk_anim/play.hpp"
#include "zvk_anim/pose.hpp"
#include "zvk_anim/trigger.hpp"

namespace zvk_anim::fixture {

// Leaving out `clip` gives an empty clip, not a missing one; pass std::nullopt for data that has
// triggers alone.
inline std::shared_ptr<const play::ClipData> data(std::vector<trigger::TriggerList> triggers,
                                                  std::optional<Clip> clip = Clip{}) {
    auto d = std::make_shared<play::ClipData>();
    d->triggers = std::move(triggers);
    d->clip = std::move(clip);
    return d;
}

inline std::vector<trigger::TriggerList> one_trigger(const std::string& name, std::vector<float> times) {
    return {{std::move(times), name}};
}

// A constant channel of `kind` (0 rotation, 1 translation, 2 scale) on `bone`,
// marked in the clip's mask of that kind.
inline void add_channel(Clip& clip, std::size_t kind, std::uint8_t bone, std::array<double, 3> value) {
    zvk_formats::fas::Channel ch;
    ch.bone = bone;
    ch.keys = {value};
    ch.times = {0};
    (kind == 0 ? clip.rotations : kind == 1 ? clip.translations : clip.scales).push_back(ch);
    auto& mask = clip.masks[kind];
    // One bit per bone in 32-bit words: bone 40 needs word 1, so the mask grows to two words and
    // bit 8 is set.
    if (mask.size() <= bone / 32u) mask.resize(bone / 32u + 1, 0);
    mask[bone / 32u] |= 1u << (bone % 32u);
}

inline Clip channel_clip(std::size_t kind, std::uint8_t bone, std::array<double, 3> value) {
    Clip clip;
    // 30 frames at 30 fps make the clip one second long.
    clip.end_frame = 30;
    clip.fps = 30;
    add_channel(clip, kind, bone, value);
    return clip;
}

inline pose::Pose flat_pose(std::size_t bones) {
    std::vector<pose::F3> zeros(bones, pose::F3{});
    // Scales are 1 because a zero scale would collapse the bone's matrix.
    std::vector<pose::F3> ones(bones, pose::F3{1, 1, 1});
    std::vector<std::size_t> counts(bones, 0);
    return pose::Pose(zeros, ones, counts);
}

}  // namespace zvk_anim::fixture
