// Front-end drawing on every displayed frame: blending two successive draw
// lists (2,000 sprites, 500 text runs, 20 puppets with 60-bone poses and 4
// wipes), goal at most 500 us, since 144 Hz leaves 6.9 ms for everything;
// and laying out a 2,000-unit text with colour codes and tabs in a bitmap
// font, goal at most 100 us.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "testing/ffn_writer.hpp"
#include "zvk_formats/ffn.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/layout.hpp"

namespace {

namespace draw = zvk_vrell::draw;

// Times blending and text layout on generated input, with no files read. frame() makes a draw list
// whose counts, ids and objects are fixed and whose positions, angles and progress follow the
// phase, so two calls give the same scene at two moments. The blend benchmark mixes such a pair at
// a changing fraction. The layout benchmark parses a font made in memory, assembles one text and
// lays it out repeatedly. All input is ready before the timed loops begin.
draw::DrawList frame(float phase) {
    draw::DrawList list;
    for (std::uint32_t k = 0; k < 2000; ++k) {
        draw::Sprite s;
        // Sprites 0, 700 and 1400 all get id 0, while the object number stays unique, so an id
        // alone can't pair sprites between two lists.
        s.id = k % 700;  // ids repeat, as objects without one do
        s.object = k;
        s.pos = {static_cast<float>(k % 512) + phase, static_cast<float>(k / 4) + phase, 0.5f, 1};
        s.colour = {1, 1, 1, 1};
        s.size = {32, 32};
        s.angle = phase * 0.01f;
        list.sprites.push_back(s);
    }
    for (std::uint32_t k = 0; k < 500; ++k) {
        draw::TextRun r;
        r.id = static_cast<std::int32_t>(k);
        // Four runs in a row share an object, which gives 3000 to 3124. That stays clear of the
        // sprites' 0 to 1999 and the puppets' 4000 to 4019.
        r.object = 3000 + k / 4;
        r.pos = {10.0f + phase, static_cast<float>(k), 0, 1};
        r.colour = {1, 1, 1, phase * 0.1f};
        // Marks 72 of the 500 runs as selected: 0, 7, 14 and so on up to 497.
        r.flags = k % 7 == 0 ? draw::kSelectedText : 0;
        list.texts.push_back(r);
    }
    for (std::uint32_t k = 0; k < 20; ++k) {
        draw::Puppet p;
        p.id = k;
        p.object = 4000 + k;
        p.pos = {phase, 0, 0, 1};
        // Sine and cosine of the same angle keep the quaternion at unit length. At phase 4 the
        // half angle is 0.4, a turn of 0.8 radians about y.
        p.quat = {0, std::sin(phase * 0.1f), 0, std::cos(phase * 0.1f)};
        p.root_tag = 1;
        p.root_matrix = draw::quat_matrix(p.quat, {phase, 1, 2});
        zvk_anim::pose::Pose pose(std::vector<zvk_anim::pose::F3>(60, {phase, 0, 0}),
                                  std::vector<zvk_anim::pose::F3>(60, {1, 1, 1}), {});
        // The rotations get 60 entries too, matching the two vectors given to the constructor, so
        // each bone has all three parts.
        pose.rotations.assign(60, zvk_anim::pose::F3{phase * 0.1f, 0.2f, -0.3f});
        p.pose = std::move(pose);
        list.puppets.push_back(std::move(p));
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        zvk_vrell::wipe::WipeRecord w;
        w.layer = k;
        // The start masks are 0, 40, 80 and 120, so the cast to a byte loses nothing.
        w.from_mask.fill(static_cast<std::uint8_t>(k * 40));
        w.to_mask.fill(255);
        w.progress = phase * 0.1f;
        list.wipes.push_back(w);
    }
    list.view = draw::View{};
    return list;
}

void BM_BlendDrawLists(benchmark::State& state) {
    const draw::DrawList from = frame(0.0f), to = frame(4.0f);
    float t = 0.1f;
    for (auto _ : state) {
        draw::DrawList mid = draw::DrawList::blend(to, from, t);
        benchmark::DoNotOptimize(mid.sprites.data());
        // The fraction climbs in tenths and returns to 0.1 once it reaches about 0.9, so no
        // iteration blends at exactly 0 or 1.
        t = t < 0.9f ? t + 0.1f : 0.1f;
    }
    state.SetLabel("goal: at most 500 us per blend");
}
BENCHMARK(BM_BlendDrawLists)->Unit(benchmark::kMicrosecond);

void BM_LayoutText(benchmark::State& state) {
    const auto font = zvk_formats::ffn::Ffn::parse(zvk_testing::ffn::write(zvk_testing::ffn::face()));
    if (!font) {
        state.SkipWithError("font");
        return;
    }
    const zvk_vrell::layout::FfnMetrics metrics(*font);
    std::vector<std::uint16_t> text;
    const char* words[] = {"SCORE ", "HOOP ", "12 ", "MATCH! ", "A ", "VS ", "TIME: "};
    // The length is checked only before a word, so the last round can run past 2,000 units. Round
    // 0 adds 13: six for the word, five for the colour code, one tab and one line feed.
    for (std::size_t k = 0; text.size() < 2000; ++k) {
        for (const char* c = words[k % 7]; *c; ++c) text.push_back(static_cast<std::uint8_t>(*c));
        // Unit 8 opens a code of five units. The middle one follows k, so successive codes differ:
        // 0, then 9, then 18.
        if (k % 9 == 0) text.insert(text.end(), {8, 255, static_cast<std::uint16_t>(k % 256), 0, 255});
        if (k % 13 == 0) text.push_back(9);
        if (k % 17 == 0) text.push_back(10);
    }
    // Cuts the overrun so that the text has exactly the length the goal is stated for.
    text.resize(2000);
    zvk_vrell::layout::Params params;
    params.wrap_width = 400;
    params.tabs = {50, 100, 150, 200, 250, 300, 350, 0xFFFF};
    for (auto _ : state) {
        auto out = zvk_vrell::layout::layout(text, metrics, nullptr, params);
        benchmark::DoNotOptimize(out.lines.data());
    }
    state.SetLabel("goal: at most 100 us per 2,000-unit text");
}
BENCHMARK(BM_LayoutText)->Unit(benchmark::kMicrosecond);

}  // namespace
