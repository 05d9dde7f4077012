// The screen canvas's quick path, run every GUI frame: the quads of a
// screen of 300 objects with the edits laid over them, their sort by key
// and the pick list. Goal at most 1 ms, so that the canvas leaves most of
// a 60 Hz frame to the front end and the panels.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "testing/gui_harness.hpp"
#include "testing/screen_session.hpp"
#include "zvk_studio/screens/canvas/quads.hpp"
#include "zvk_studio/screens/canvas/view.hpp"

namespace {

using namespace zvk_studio::screens;

void BM_QuickCanvas(benchmark::State& state) {
    zvk_testing::ScreenData data;
    Screens screens = data.make();
    Session& session = zvk_testing::ScreenData::running(screens);
    auto harness = zvk_testing::Harness::start_frames([](gui::Context&) {}, {1600, 960});
    if (!harness) throw std::runtime_error(harness.error());

    // The title's sprites copied onto new rows of their own until the
    // screen holds 300 objects, each a little further along, every tenth
    // one moved by an edit.
    auto& host = session.flow.host;
    auto& list = session.drawn;
    const std::vector<zvk_vrell::draw::Sprite> title = list.sprites;
    const std::uint32_t layer = host.layer_key(host.objects[title.front().object]);
    for (std::size_t i = 0; host.objects.size() < 300; ++i) {
        const zvk_vrell::draw::Sprite& source = title[i % title.size()];
        zvk_vrell::layer::Object copy = host.objects[source.object];
        copy.id = 0x10000 + static_cast<std::uint32_t>(i);
        copy.parent.reset();
        host.objects.push_back(copy);
        zvk_vrell::draw::Sprite sprite = source;
        sprite.object = host.objects.size() - 1;
        sprite.pos[0] += static_cast<float>(i % 40);
        sprite.order = static_cast<std::uint32_t>(i % 7);
        list.sprites.push_back(sprite);
        list.origins.emplace_back(sprite.object, zvk_vrell::draw::F2{sprite.pos[0], sprite.pos[1]});
        if (i % 10 == 0) session.object_mut(layer, copy.id).offset = {3, -2};
    }
    const CanvasView view = lay_out(screens, {{0, 0}, {1200, 900}}, std::nullopt, 0);
    std::size_t quads = 0;
    for (auto _ : state) {
        const AdjustTable table = edit_table(session.current);
        Painted painted = build_quads(session, screens.paint, harness.value()->context(), view, table);
        Picks picks = picks_of(painted.quads);
        quads = picks.size();
        benchmark::DoNotOptimize(picks.data());
    }
    state.counters["quads"] = static_cast<double>(quads);
    state.SetLabel("goal: at most 1 ms per frame of 300 objects");
}
BENCHMARK(BM_QuickCanvas)->Unit(benchmark::kMicrosecond);

}  // namespace
