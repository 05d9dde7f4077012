// One animated character per tick: a controller of 13 slots over a 60-bone
// set, updated, stepped and evaluated into its pose, in microseconds per
// character per tick. The match drives about 20 of them up to three times a
// frame.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "testing/btf_writer.hpp"
#include "testing/fas_writer.hpp"
#include "zvk_anim/control.hpp"
#include "zvk_formats/btf.hpp"
#include "zvk_formats/fas.hpp"

namespace {

namespace wf = zvk_testing::fas;
namespace ctl = zvk_anim::control;

constexpr std::uint32_t kBones = 60;
// Keys sit 8 frames apart, from 0 to 88, while end_frame is 8 * 12 = 96, so the last 8 frames lie
// past the final key.
constexpr std::uint16_t kKeys = 12;
const char* const kNames[] = {"Fly", "Glide", "Throw", "Catch", "Look"};

wf::Anim anim(const std::string& name, std::uint32_t seed) {
    wf::Anim a;
    a.name = name;
    a.end_frame = 8 * kKeys;
    a.fps = 24;
    wf::Mask all;
    all.bits = kBones;
    // One bit per bone: a full first word for bones 0 to 31, then the low 28 bits for the other
    // 28. The shift needs kBones between 32 and 63.
    all.words = {0xFFFFFFFFu, (1u << (kBones - 32)) - 1};
    a.masks = {all, all};
    for (std::uint32_t kind = 0; kind < 2; ++kind) {
        for (std::uint32_t b = 0; b < kBones; ++b) {
            wf::KeyedChannel ch;
            ch.bone = static_cast<std::uint8_t>(b);
            for (std::uint16_t k = 0; k < kKeys; ++k) {
                // The sum is unsigned, so subtracting 10000 can wrap, and the 16-bit cast brings
                // the negative value back: bone 0, key 0, seed 0 gives -10000. The range is -10000
                // to 9999, so -v fits as well.
                const auto v = static_cast<std::int16_t>((b * 131 + k * 977 + seed * 71) % 20000 - 10000);
                ch.keys.push_back({v, static_cast<std::int16_t>(-v), static_cast<std::int16_t>(v / 2)});
                ch.times.push_back(static_cast<std::uint16_t>(8 * k));
            }
            a.codecs[kind].keyed.push_back(std::move(ch));
        }
    }
    return a;
}

struct Character {
    std::vector<std::uint8_t> fas_bytes;
    ctl::Control control{13, 2};

    Character() {
        wf::Set set;
        zvk_testing::btf::Btf triggers;
        for (std::uint32_t i = 0; i < 5; ++i) {
            set.anims.push_back(anim(kNames[i], i));
            zvk_testing::btf::Trigger step;
            step.name = "footstep";
            step.values = {0.5f, 1.5f};
            // The trigger list carries the same name as the clip it belongs to.
            triggers.lists.push_back({kNames[i], {step}});
        }
        fas_bytes = wf::write(set);
        const auto fas = zvk_formats::fas::Fas::parse(fas_bytes);
        const auto btf_bytes = zvk_testing::btf::write(triggers);
        const auto btf = zvk_formats::btf::Btf::parse(btf_bytes);
        // The set must be in place before the play calls below, which pick clips by name.
        control.sets.push_back(*ctl::decode_set(*fas, &*btf, nullptr));
        std::vector<zvk_anim::pose::F3> zeros(kBones, {0, 0, 0});
        std::vector<zvk_anim::pose::F3> ones(kBones, {1, 1, 1});
        std::vector<std::size_t> morphs(kBones, 0);
        control.pose = zvk_anim::pose::Pose(zeros, ones, morphs);
        control.play("Fly", 1, ctl::kReplace, 0, 1, 0, std::nullopt);
        // Goes to slot 0 like the play before it, so the character starts in the middle of a
        // cross-fade from Fly to Glide.
        control.play("Glide", 1, ctl::kCrossFade, 0, 1, 0, std::nullopt);
        control.play("Throw", 1, ctl::kReplace, 6, 1, 0, ctl::Listen{1, 0});
        control.play("Look", 1, ctl::kReplace, 9, 1, 0, std::nullopt);
        // Set after the play into slot 6, so the half weight stands whatever that call leaves
        // there.
        control.slots[6].weight = 0.5f;
    }
};

// Both calls advance the same 1/24 s, but update_slots takes it in milliseconds (41.67) and step
// in seconds. Clearing keeps the list's capacity, so the callers' reserve of 64 goes on serving
// every tick.
void tick(ctl::Control& c, std::vector<ctl::Event>& events) {
    events.clear();
    c.update_slots(events, 1000.0f / 24);
    c.step(events, 1.0f / 24);
}

void BM_ControllerTick(benchmark::State& state) {
    Character ch;
    std::vector<ctl::Event> events;
    events.reserve(64);
    for (auto _ : state) {
        tick(ch.control, events);
        benchmark::DoNotOptimize(ch.control.pose->translations.data());
    }
}
BENCHMARK(BM_ControllerTick)->Unit(benchmark::kMicrosecond);

// The same with a new cross-fade on the base slot every half second.
void BM_ControllerTickWithCrossFades(benchmark::State& state) {
    Character ch;
    std::vector<ctl::Event> events;
    events.reserve(64);
    std::uint32_t n = 0;
    for (auto _ : state) {
        // At 24 ticks a second, 12 ticks are half a second. Tick 12 picks kNames[1], Glide, and
        // tick 24 picks kNames[0], Fly, and so on in turn. The play call is timed with the tick.
        if (++n % 12 == 0) ch.control.play(kNames[(n / 12) % 2], 1, ctl::kCrossFade, 0, 1, 0, std::nullopt);
        tick(ch.control, events);
        benchmark::DoNotOptimize(ch.control.pose->translations.data());
    }
}
BENCHMARK(BM_ControllerTickWithCrossFades)->Unit(benchmark::kMicrosecond);

}  // namespace
