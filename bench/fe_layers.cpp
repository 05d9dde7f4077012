// One front-end frame of self-running objects: 2,000 animated sprites each
// running its program and following a spline path (the six target kinds in
// turn), as the object processing does every 41.7 ms frame. The goal is at
// most 500 us for the two together.

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <vector>

#include "zvk_vrell/layer/layer.hpp"
#include "zvk_vrell/memory.hpp"
#include "zvk_vrell/spline.hpp"

namespace {

namespace layer = zvk_vrell::layer;
namespace spline = zvk_vrell::spline;

constexpr std::size_t kObjects = 2000;
constexpr std::uint32_t kKeys = 8;
constexpr std::uint32_t kFrames = 240;

std::uint32_t ins(std::uint32_t op, std::uint32_t b, std::uint32_t high = 0) {
    return op << 24 | (b & 0xFF) << 16 | (high & 0xFF) << 8;
}

// Key tables of every width, each 9 words per key so any kind can read the
// first kKeys keys of its own stride.
std::uint32_t map_keys(zvk_vrell::memory::Memory& memory) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t k = 0; k < kKeys * 9 / 2 + 9; ++k) {
        const float angle = 0.3f * static_cast<float>(k);
        const float words[] = {10.0f * k, 5.0f * std::sin(angle), 2.0f, 0.0f, std::sin(angle / 2), 0.0f,
                               std::cos(angle / 2), 0.0f, 0.0f};
        for (float f : words) {
            const auto b = std::bit_cast<std::array<std::uint8_t, 4>>(f);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
    }
    const std::uint32_t base = 0x09100000;
    memory.map(base, std::move(bytes));
    return base;
}

void BM_FrameOfSpritesAndSplines(benchmark::State& state) {
    zvk_vrell::memory::Memory memory;
    const std::uint32_t base = map_keys(memory);
    // label, frame step, offset, scale, turn, wait one frame, jump back.
    const std::vector<std::uint32_t> program = {ins(3, 0), ins(9, 1), ins(7, 1), ins(18, 1),
                                                ins(21, 5), ins(2, 41), ins(4, 0)};
    std::vector<layer::Object> objects(kObjects);
    std::vector<layer::Action> actions(kObjects);
    for (std::size_t k = 0; k < kObjects; ++k) {
        layer::Object& o = objects[k];
        o.kind = layer::Kind::AnimatedSprite;
        o.set_slot(0xC4, 16);
        o.set_slot_f32(0x108, 1.0f);
        o.set_slot_f32(0x10C, 1.0f);
        o.program = program;
        o.set_slot(0xD0, static_cast<std::uint32_t>(k % program.size()));
        layer::Action& a = actions[k];
        a.kind = 5;
        a.options[0] = static_cast<std::uint8_t>(k % 6);
        a.options[1] = static_cast<std::uint8_t>(k % 2);  // sprites loop every other
        a.frames = kFrames;
        a.elapsed = static_cast<std::uint32_t>(k % kFrames);
        spline::begin(o, a.options[0]);
    }
    for (auto _ : state) {
        for (std::size_t k = 0; k < kObjects; ++k) {
            layer::Object& o = objects[k];
            layer::Action& a = actions[k];
            layer::animate(o);
            a.elapsed = a.elapsed + 1 >= a.frames ? 0 : a.elapsed + 1;
            const float t = static_cast<float>(a.elapsed) / static_cast<float>(a.frames);
            auto r = spline::update(o, a.options[0], memory, base, kKeys, t, a.options[1] != 0, a.elapsed, a.frames);
            if (!r) {
                state.SkipWithError(r.error().text().c_str());
                return;
            }
        }
        benchmark::DoNotOptimize(objects.data());
    }
    state.SetLabel("goal: at most 500 us per frame of 2,000 objects");
}
BENCHMARK(BM_FrameOfSpritesAndSplines)->Unit(benchmark::kMicrosecond);

}  // namespace
