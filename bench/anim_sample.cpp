// Posing one character: sampling a 60-bone clip into local matrices, and
// composing world matrices plus skin matrices, in microseconds per character.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/fas_writer.hpp"
#include "testing/skl_writer.hpp"
#include "zvk_anim/clip.hpp"
#include "zvk_anim/rig.hpp"
#include "zvk_formats/fas.hpp"

namespace {

constexpr std::uint32_t kBones = 60;
constexpr std::uint16_t kKeys = 40;

zvk_anim::Rig make_rig() {
    std::vector<zvk_testing::skl::Bone> bones(kBones);
    for (std::uint32_t i = 0; i < kBones; ++i) {
        bones[i].local = zvk_testing::skl::translation(0.1f * static_cast<float>(i % 7), 0.2f, 0.0f);
        // Bones 1 and 2 hang on bone 0, bones 3 and 4 on bone 1. A parent's index is always below
        // its child's, and bone 59 is five links from the root (29, 14, 6, 2, 0).
        if (i > 0) bones[i].parent = (i - 1) / 2;  // a branching tree
    }
    return zvk_anim::Rig(*zvk_formats::skl::Skeleton::parse(zvk_testing::skl::write(bones)));
}

// Goes through the real file format, writing a set of one clip, parsing it and decoding entry 0,
// so the benchmark samples what a loaded clip would hold.
zvk_anim::Clip make_clip() {
    namespace wf = zvk_testing::fas;
    wf::Anim anim;
    anim.end_frame = 8 * kKeys;
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        for (std::uint32_t b = 0; b < kBones; ++b) {
            wf::KeyedChannel ch;
            ch.bone = static_cast<std::uint8_t>(b);
            // Key times run up to 8 * 39 = 312, more than one byte can hold.
            ch.wide_times = true;
            for (std::uint16_t k = 0; k < kKeys; ++k) {
                // Here the modulo matters: bone 59 at key 39 sums to 45832, which leaves 5832 and
                // gives -4168.
                const auto v = static_cast<std::int16_t>((b * 131 + k * 977) % 20000 - 10000);
                ch.keys.push_back({v, static_cast<std::int16_t>(-v), static_cast<std::int16_t>(v / 2)});
                ch.times.push_back(static_cast<std::uint16_t>(8 * k));
            }
            anim.codecs[kind].keyed.push_back(std::move(ch));
        }
    }
    wf::Set set;
    set.anims = {anim};
    const std::vector<std::uint8_t> bytes = wf::write(set);
    auto parsed = zvk_formats::fas::Fas::parse(bytes);
    return *zvk_anim::Clip::decode(*parsed, 0, nullptr);
}

void BM_SampleClip60Bones(benchmark::State& state) {
    const zvk_anim::Rig rig = make_rig();
    const zvk_anim::Clip clip = make_clip();
    double t = 0;
    for (auto _ : state) {
        auto local = rig.local_pose(&clip, t);
        benchmark::DoNotOptimize(local.data());
        // A step of 0.37 against keys 8 apart puts nearly every sample between two keys. After 865
        // steps t passes the end at 320 and starts again from 0.
        t += 0.37;
        if (t >= clip.end_frame) t = 0;
    }
}
BENCHMARK(BM_SampleClip60Bones)->Unit(benchmark::kMicrosecond);

void BM_WorldPoseAndSkin60Bones(benchmark::State& state) {
    const zvk_anim::Rig rig = make_rig();
    const zvk_anim::Clip clip = make_clip();
    // Sampled once outside the loop, so only the world and skin matrices are timed. Frame 13.5
    // falls between the keys at 8 and 16.
    const auto local = rig.local_pose(&clip, 13.5);
    for (auto _ : state) {
        auto skin = rig.skin_matrices(rig.world_pose(local));
        benchmark::DoNotOptimize(skin.data());
    }
}
BENCHMARK(BM_WorldPoseAndSkin60Bones)->Unit(benchmark::kMicrosecond);

}  // namespace
