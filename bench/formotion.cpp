// Loading a formation-motion database of 20,400 formotions (about 5 MB of
// text), each named by a transfer list. Loading stays linear in the records:
// the goal is at most 200 ms.

#include <string>

#include <benchmark/benchmark.h>

#include "testing/formotion_writer.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/formotion.hpp"

namespace {

void BM_ParseManyFormotions(benchmark::State& state) {
    namespace fm = zvk_formats::formotion;
    fm::Database db;
    fm::TransferList free{"Free", {}};
    for (int i = 0; i < 20400; ++i) {
        fm::Formotion f;
        f.name = "F" + std::to_string(i);
        f.waypoints = {fm::Waypoint{0.5f, {}, {}, {}, 0}};
        free.formotions.push_back(f.name);
        db.formotions.push_back(std::move(f));
    }
    db.lists.push_back(free);
    const std::string text = zvk_testing::write_formotion_db(db);
    for (auto _ : state) {
        auto parsed = fm::parse(zvk_core::as_bytes(text));
        if (!parsed) {
            state.SkipWithError(parsed.error().text().c_str());
            return;
        }
        benchmark::DoNotOptimize(parsed->formotions.data());
    }
    state.SetLabel("goal: at most 200 ms");
}
BENCHMARK(BM_ParseManyFormotions)->Unit(benchmark::kMillisecond);

}  // namespace
