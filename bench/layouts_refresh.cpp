// The live game refreshes the screen layouts every frame: over 3 packs of
// 50 layout files each, with nothing changed. Within half a second of the
// last read a refresh looks at nothing; the frame that reads again lists
// the folders and takes every file's modification time.

#include <string>

#include <benchmark/benchmark.h>

#include "testing/temp_dir.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/layouts/store.hpp"

namespace {

namespace layouts = zvk_frontend::layouts;

const zvk_testing::TempDir& packs() {
    static const zvk_testing::TempDir dir;
    static const bool filled = [] {
        for (int p = 0; p < 3; ++p) {
            for (int f = 0; f < 50; ++f) {
                layouts::LayerLayout l;
                l.layer = "Layer" + std::to_string(f);
                l.hash = zvk_formats::flow::name_hash(l.layer);
                for (std::uint32_t id = 1; id <= 20; ++id) {
                    layouts::ObjectLayout& o = l.object_mut(id * 7 + static_cast<std::uint32_t>(p));
                    o.offset = {static_cast<float>(id), 2.0f};
                    o.pin_x = layouts::Edge::start();
                }
                l.adds.push_back({"Badge" + std::to_string(p), "badge.png", {1, 2}, {32, 32}, 0, 0, 0});
                dir.write("pack" + std::to_string(p) + "/screens/" + layouts::file_name(l.layer), l.to_ron());
            }
        }
        return true;
    }();
    (void)filled;
    return dir;
}

layouts::Layouts store() {
    const auto& dir = packs();
    layouts::Layouts s = layouts::Layouts::create(dir.path() / "pack2" / "screens");
    s.with_lower({dir.path() / "pack0" / "screens", dir.path() / "pack1" / "screens"});
    return s;
}

void BM_LayoutsRefreshReading(benchmark::State& state) {
    layouts::Layouts s = store();
    if (s.layers.size() != 50) state.SkipWithError("the packs did not read");
    for (auto _ : state) {
        s.last_read.reset();  // every frame as the one that reads again
        if (s.refresh()) state.SkipWithError("nothing changed, yet the store says it did");
    }
    state.SetLabel("goal: at most 1 ms per refresh");
}
BENCHMARK(BM_LayoutsRefreshReading)->Unit(benchmark::kMicrosecond);

void BM_LayoutsRefreshWithinHalfASecond(benchmark::State& state) {
    layouts::Layouts s = store();
    for (auto _ : state) benchmark::DoNotOptimize(s.refresh());
    state.SetLabel("goal: at most 1 ms per refresh");
}
BENCHMARK(BM_LayoutsRefreshWithinHalfASecond);

}  // namespace
