// Drawing one front-end screen: one layer of 2,000 objects (sprites,
// five-line texts and animated sprites, nested 6 deep under two clip
// regions) walked into a draw list. Goal at most 2 ms, since every shown
// layer is walked in every 41.7 ms front-end frame.

#include <benchmark/benchmark.h>

#include <string>

#include "testing/fe_scene.hpp"

namespace {

using zvk_testing::fe_scene::Scene;
using zvk_vrell::layer::Kind;

// Times the walk from a tree of objects to a flat draw list. build() fills a scene once with
// chains of six nested objects under two containers, and the benchmark then has the host draw that
// unchanged scene over and over. The key below names the layer both when it is created and when
// text overrides are stored, so the two uses must agree.
constexpr std::uint32_t kLayer = 0x5C4EE7;

void build(Scene& s) {
    s.layer(kLayer);
    // Pictures 1 and 2 get sizes here, and the sprite and animated sprite slots below use the same
    // two numbers.
    s.assets->sizes = {{1, {64, 32}}, {2, {32, 32}}};
    const std::size_t root = s.add(Kind::Null, std::nullopt, 0, 1);
    s.at(root).flags = 0x20000 | 0x10000;
    s.at(root).width = 512;
    s.at(root).height = 512;
    const std::size_t inner = s.add(Kind::Null, root, 0, 2);
    s.at(inner).flags = 0x40000;
    s.at(inner).position = {16, 16, 0, 0};
    // Indexed by depth, so a full chain holds two objects of each kind.
    const std::uint8_t kinds[] = {Kind::Sprite, Kind::AnimatedSprite, Kind::Text, Kind::Sprite, Kind::Text,
                                  Kind::AnimatedSprite};
    std::uint32_t id = 10;
    while (s.host.objects.size() < 2000) {
        std::size_t parent = inner;
        // The count is tested here as well, so the last chain can stop part way and the total
        // doesn't pass 2,000, containers included.
        for (std::size_t depth = 0; depth < 6 && s.host.objects.size() < 2000; ++depth) {
            // The id has already moved on after this line. The first text object has id 12, but
            // its text reads "PLAYER 13" and its x is 13.
            const std::size_t o = s.add(kinds[depth], parent, 0, id++);
            // Fetched again after each add, since adding an object may move the others in memory.
            auto& obj = s.at(o);
            obj.position = {static_cast<float>(id % 400), static_cast<float>(depth * 8), 0, 0};
            switch (obj.kind) {
            case Kind::Sprite:
                obj.set_slot(0xBC, 1);
                obj.set_slot(0xD8, 0x2);
                break;
            case Kind::AnimatedSprite:
                obj.set_slot(0xC0, 2);
                obj.set_slot(0xFC, 0x2);
                obj.set_slot_f32(0x108, 1.5f);
                obj.set_slot_f32(0x10C, 0.5f);
                break;
            default:
                obj.set_slot(0xC0, zvk_testing::fe_scene::kFont);
                obj.set_slot(0xC8, zvk_vrell::layout::kStartCentred);
                // Keyed by obj.id and not by id, which now belongs to the next object.
                s.host.overrides[{kLayer, obj.id}] =
                    zvk_testing::fe_scene::units("PLAYER " + std::to_string(id) + "\nSCORE\n12 - 10\nTIME\n3:20");
                break;
            }
            // The next object hangs under this one. A new chain starts from inner again, which
            // keeps the nesting at six.
            parent = o;
        }
    }
}

void BM_DrawScreen(benchmark::State& state) {
    Scene s;
    build(s);
    const std::vector<std::size_t> shown = {0};
    std::size_t entries = 0;
    for (auto _ : state) {
        // Starts empty in each iteration, so nothing carries over from the previous draw.
        std::vector<std::size_t> drawn;
        zvk_vrell::draw::DrawList list = s.host.draw_screen(shown, drawn, s.assets);
        entries = list.sprites.size() + list.texts.size();
        benchmark::DoNotOptimize(list.sprites.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.SetLabel("goal: at most 2000 us per screen of 2,000 objects");
}
BENCHMARK(BM_DrawScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
