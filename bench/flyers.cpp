// The match's flyers per simulation tick: 20 players, each ticked once and
// updated three times (a frame drawn at 72 Hz). The set's body clips key
// rotations and translations on all 60 bones; the cape, hair and broom-tail
// clips on the few bones of their part, as a player's set does. The match
// does this 24 times a second.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/fas_writer.hpp"
#include "testing/flyer_data.hpp"
#include "zvk_anim/control.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_game/flyer/flyer.hpp"

namespace {

namespace wf = zvk_testing::fas;
namespace fl = zvk_game::flyer;

// Builds a synthetic animation set, decodes it once, then times whole simulation ticks of 20
// flyers made from the same clips. The benchmark picks a bone range from each clip's name and
// add_channels fills that range with keys, before the set is written and parsed. All of this lies
// outside the timed loop. The motion fed to the flyers follows from the tick number and the
// player's index alone.
constexpr std::uint32_t kBones = 60;
constexpr std::uint16_t kKeys = 6;

// Keys on bones first .. first + count - 1.
void add_channels(wf::Anim& a, std::uint32_t seed, std::uint32_t first, std::uint32_t count) {
    wf::Mask mask;
    mask.bits = kBones;
    mask.words = {0, 0};
    // Two 32-bit words hold the 60 bone bits: bone 40 sets bit 8 of word 1. The range must match
    // the channels added below, which follow in the same ascending order.
    for (std::uint32_t b = first; b < first + count; ++b) mask.words[b / 32] |= 1u << (b % 32);
    a.masks = {mask, mask};
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        for (std::uint32_t b = first; b < first + count; ++b) {
            wf::KeyedChannel ch;
            ch.bone = static_cast<std::uint8_t>(b);
            for (std::uint16_t k = 0; k < kKeys; ++k) {
                // The result lies in -10000 to 9999, so v and -v both fit 16 bits. Bone 40, key 1,
                // seed 2 gives 6359 - 10000 = -3641; the subtraction wraps as unsigned and the
                // cast restores the sign.
                const auto v = static_cast<std::int16_t>((b * 131 + k * 977 + seed * 71) % 20000 - 10000);
                ch.keys.push_back({v, static_cast<std::int16_t>(-v), static_cast<std::int16_t>(v / 2)});
                // Multiplying before dividing keeps the spacing even: an end frame of 32 gives 0,
                // 5, 10, 16, 21, 26, where dividing first would give steps of 5.
                ch.times.push_back(static_cast<std::uint16_t>(k * a.end_frame / kKeys));
            }
            a.codecs[kind].keyed.push_back(std::move(ch));
        }
    }
}

void BM_TwentyFlyersPerTick(benchmark::State& state) {
    wf::Set set = zvk_testing::flyer_data::animation_set();
    for (std::uint32_t i = 0; i < set.anims.size(); ++i) {
        wf::Anim& a = set.anims[i];
        const std::string name = a.name.value_or("");
        // "cape" may stand anywhere in the name, the other two words only at its start, and the
        // first match wins. The three ranges, 40-45, 50-53 and 54-57, do not overlap.
        if (name.find("cape") != std::string::npos) {
            add_channels(a, i, 40, 6);
        } else if (name.rfind("hair", 0) == 0) {
            add_channels(a, i, 50, 4);
        } else if (name.rfind("broomtail", 0) == 0) {
            add_channels(a, i, 54, 4);
        } else {
            add_channels(a, i, 0, kBones);
        }
    }
    const std::vector<std::uint8_t> bytes = wf::write(set);
    const auto fas = zvk_formats::fas::Fas::parse(bytes);
    const auto clips = zvk_anim::control::decode_set(*fas, nullptr, nullptr);
    if (!fas || !clips) {
        state.SkipWithError("the synthetic set does not decode");
        return;
    }
    const std::vector<zvk_anim::pose::F3> zeros(kBones, {0, 0, 0});
    const std::vector<zvk_anim::pose::F3> ones(kBones, {1, 1, 1});
    const std::vector<std::size_t> morphs(kBones, 0);
    const fl::Tunings tunings;
    std::vector<fl::Flyer> flyers;
    flyers.reserve(20);
    for (std::uint8_t i = 0; i < 20; ++i) {
        flyers.emplace_back(*clips, zvk_anim::pose::Pose(zeros, ones, morphs), static_cast<std::uint8_t>(i % 3),
                            tunings);
    }
    fl::Triggers triggers;
    triggers.reserve(64);
    std::uint32_t tick = 0;
    for (auto _ : state) {
        ++tick;
        for (std::size_t p = 0; p < flyers.size(); ++p) {
            // Turning and changing speed, with a throw now and then.
            const double a = 0.05 * tick + static_cast<double>(p);
            const fl::Vec3d heading{std::cos(a), 0, std::sin(a)};
            const double speed = 10 + 8 * std::sin(0.2 * tick + static_cast<double>(p));
            fl::Flyer& f = flyers[p];
            // The second vector is the heading turned a right angle in the ground plane. The speed
            // stays between 2 and 18, so the velocity never drops to zero.
            f.tick({heading[0] * speed, 0, heading[2] * speed}, {heading[2], 0, -heading[0]}, heading, p == 3, false,
                   tunings);
            // Adding p staggers the throws: player 0 throws at tick 48 and player 19 at tick 29,
            // so no two throws share a tick.
            if ((tick + p) % 48 == 0) f.event({{"throw_a"}, {"throw_b"}}, tunings.ANIM_EVENT_BLEND_TIME_MS, tunings);
            for (int u = 0; u < 3; ++u) {
                triggers.clear();
                f.update(tunings, triggers, 1.0f / 72);
            }
        }
        benchmark::DoNotOptimize(flyers.front().control.pose->rotations.data());
    }
    state.SetLabel("goal: under 1 ms per tick");
}
BENCHMARK(BM_TwentyFlyersPerTick)->Unit(benchmark::kMicrosecond);

}  // namespace
