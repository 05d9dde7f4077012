// Evaluation skips layers at weight 0 and values a later layer replaces; the
// buffers must still come out exactly as applying every clip in turn does.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "zvk_anim/play.hpp"
#include "zvk_anim/test_clips.hpp"

namespace zvk_anim::play {
namespace {

constexpr std::size_t kBones = 12;

struct Random {
    std::mt19937 gen;
    explicit Random(std::uint32_t seed) : gen(seed) {}
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(gen); }
    template <typename T>
    T pick(std::initializer_list<T> values) {
        return values.begin()[below(values.size())];
    }
    // Mostly ordinary values, with the ones that break a shortcut: -0, NaN,
    // infinities and magnitudes that overflow 32 bits.
    double value() {
        if (below(4) != 0) return std::uniform_real_distribution<double>(-4, 4)(gen);
        return pick<double>({0.0, -0.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -1e300, 1e39, 3.0e38});
    }
    // Infinite weights make NaN of a zero value, meeting a NaN left in the buffers.
    float weight() {
        return pick<float>({0.0f, -0.0f, 0.0f, 1.0f, 0.25f, 0.5f, std::nanf(""),
                            std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()});
    }
};

Clip random_clip(Random& r) {
    Clip clip;
    clip.end_frame = static_cast<std::uint32_t>(r.pick<int>({0, 10, 30}));
    clip.fps = 30;
    const bool plain = r.below(3) != 0;  // keys a shortcut may rely on
    for (std::size_t kind = 0; kind < 3; ++kind) {
        auto& list = kind == 0 ? clip.rotations : kind == 1 ? clip.translations : clip.scales;
        const std::size_t count = r.below(6);
        for (std::size_t c = 0; c < count; ++c) {
            zvk_formats::fas::Channel ch;
            ch.bone = static_cast<std::uint8_t>(r.below(kBones + 2));  // some past the pose
            const std::size_t keys = r.below(4);
            std::uint32_t frame = static_cast<std::uint32_t>(r.below(3));
            for (std::size_t k = 0; k < keys; ++k) {
                if (plain) {
                    ch.keys.push_back({r.pick<double>({0.0, -0.0, 1.5, -2}), 0.5, -0.0});
                } else {
                    ch.keys.push_back({r.value(), r.value(), r.value()});
                }
                ch.times.push_back(frame);
                frame += static_cast<std::uint32_t>(r.below(8));  // repeats some frames
            }
            if (!ch.times.empty() && r.below(8) == 0) ch.times.pop_back();  // samples as zeros
            list.push_back(ch);
            auto& mask = clip.masks[kind];
            if (mask.empty()) mask.resize(1, 0);
            mask[0] |= 1u << ch.bone;
        }
    }
    return clip;
}

// The evaluation's bone steps without any shortcut: every clip applied in
// turn, after the pose's values are seeded where a blend starts from them.
pose::Buffers reference(const State& state, pose::Buffers buffers, const pose::Pose& pose) {
    const pose::Masks masks = state.masks();
    for (std::size_t b = 0; b < kBones; ++b) {
        if (pose::has_bit(masks.seed_rotations, b)) {
            buffers.rotations[b] = pose.base_rotations[b] ? *pose.base_rotations[b] : pose::F3{};
        }
        if (pose::has_bit(masks.seed_translations, b)) buffers.translations[b] = pose.translations[b];
        if (pose::has_bit(masks.seed_scales, b)) buffers.scales[b] = pose.scales[b];
    }
    bool first = true;
    for (const Playing& p : state.playing()) {
        std::uint32_t kind = state.layers[p.layer].blend;
        if (first) {
            std::fill(buffers.written.begin(), buffers.written.end(), false);
            kind = pose::kReplace;
            first = false;
        }
        pose::bones(*p.clip->clip, kind, {}, state.layers[p.layer].weight, buffers, p.time);
    }
    return buffers;
}

bool same_bits(const std::vector<pose::F3>& a, const std::vector<pose::F3>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(pose::F3)) == 0;
}

TEST(LayerEvaluationShortcuts, GiveTheBuffersOfApplyingEveryClipToTheBit) {
    Random r(36);
    for (int trial = 0; trial < 3000; ++trial) {
        State state;
        const std::size_t layers = 1 + r.below(6);
        for (std::size_t i = 0; i < layers; ++i) {
            const std::size_t l = state.add_layer();
            state.layers[l].blend = r.pick<std::uint32_t>({pose::kReplace, pose::kBlend, pose::kBlend, pose::kAdd,
                                                          pose::kPerBone, 3, 16});
            state.layers[l].weight = r.weight();
            const std::uint32_t h = state.layers[l].channels[0].handle;
            state.play(h, kHold, 0, 30, 30, 0, true, 1, 0, fixture::data({}, random_clip(r)), nullptr);
            state.channel(h)->time = r.pick<float>({0.0f, 0.5f, 3.25f, 12.0f, 29.9f, 40.0f, -2.0f, 1e30f});
        }
        pose::Pose pose = fixture::flat_pose(kBones);
        for (std::size_t b = 0; b < kBones; ++b) {
            pose.translations[b] = {static_cast<float>(r.value()), -0.0f, 1};
            if (r.below(2)) pose.base_rotations[b] = pose::F3{-0.0f, 0.5f, static_cast<float>(r.value())};
        }
        // Values left from an earlier evaluation, which a weight-0 layer may
        // keep or (at -0 or NaN) change.
        state.buffers.rotations.resize(kBones);
        state.buffers.translations.resize(kBones);
        state.buffers.scales.resize(kBones);
        state.buffers.written.assign(kBones, false);
        for (std::size_t b = 0; b < kBones; ++b) {
            for (auto* list : {&state.buffers.rotations, &state.buffers.translations, &state.buffers.scales}) {
                (*list)[b] = {static_cast<float>(r.value()), -0.0f, 0.0f};
            }
        }
        const pose::Buffers expected = reference(state, state.buffers, pose);
        state.evaluate(pose);
        ASSERT_TRUE(same_bits(state.buffers.rotations, expected.rotations)) << "trial " << trial;
        ASSERT_TRUE(same_bits(state.buffers.translations, expected.translations)) << "trial " << trial;
        ASSERT_TRUE(same_bits(state.buffers.scales, expected.scales)) << "trial " << trial;
        ASSERT_EQ(state.buffers.written, expected.written) << "trial " << trial;
    }
}

}  // namespace
}  // namespace zvk_anim::play
