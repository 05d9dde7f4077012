// One `next` of the commentary engine with 16 posts pending, over banks of
// 255 clips (two tag slots, recent rings of 64) and events whose variants
// have 12 parts of two keys each. It runs inside a frame, so the goal is
// under 50 us per call.

#include <benchmark/benchmark.h>

#include "testing/commentary_host.hpp"
#include "testing/speech_writer.hpp"
#include "zvk_game/commentary/engine.hpp"

namespace {

namespace zc = zvk_game::commentary;
namespace zs = zvk_formats::speech;
namespace ws = zvk_testing::speech;

// Builds the banks and events with the test writers and parses them back, so the engine gets its
// data in the form the parsers give.
zc::Engine busy_engine() {
    std::vector<zc::Loaded> banks;
    for (std::uint16_t key = 1; key <= 4; ++key) {
        ws::Bank b;
        b.key = key;
        b.slots = 2;
        b.history = 64;
        for (std::size_t i = 0; i < 255; ++i)
            b.clips.push_back({static_cast<std::uint16_t>(4 * i),
                               {static_cast<std::uint8_t>(i % 8), static_cast<std::uint8_t>(i % 31)}});
        // One step past the last clip's start at 4 * 254 = 1016, in line with the spacing of the
        // others.
        b.end = 4 * 255;
        banks.push_back(zc::Loaded::create(*zs::parse_bank(ws::write_bank(b)), "dat", "bank"));
    }
    ws::EventFile file;
    for (std::uint16_t id = 0; id < 16; ++id) {
        ws::Event e;
        e.name = "EVENT";
        e.id = id;
        // Sixteen events over four priorities leave four events tied at each one.
        e.priority = id % 4;
        e.arguments = 2;
        e.mentions = {{1, 1, 0}, {2, 2, 0}};
        for (int v = 0; v < 4; ++v) {
            ws::Variant var;
            var.weight_code = static_cast<std::uint8_t>(1 + v);
            // The first number runs over the bank keys 1 to 4, starting one further for each
            // variant: variant 1 goes 2, 3, 4, 1. Twelve parts thus use each bank three times.
            for (std::uint16_t p = 0; p < 12; ++p)
                var.parts.push_back({static_cast<std::uint16_t>(1 + (p + v) % 4), 0, 0,
                                     {{0xFF, 0, {}}, {0x7FFFFFFF, 1, {}}}});
            e.variants.push_back(var);
        }
        file.events.push_back(e);
    }
    return zc::Engine::create(zs::parse_evt(ws::write_evt(file).bytes)->events, std::move(banks), 1);
}

void BM_CommentaryNext16Posts(benchmark::State& state) {
    zc::Engine engine = busy_engine();
    zvk_testing::commentary::TestHost host;
    const std::uint32_t values[] = {0xFFFFFFFF, 3};
    benchmark::IterationCount lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Posting is kept out of the timing. The two values match the two arguments each event
        // declares.
        for (std::uint16_t id = 0; id < 16; ++id) engine.post(id, host, values);
        state.ResumeTiming();
        lines += engine.next(host).has_value();
        state.PauseTiming();
        // Drops the posts that are still pending, so the next iteration starts from its own 16 and
        // not from a growing backlog.
        engine.slots = {};
        state.ResumeTiming();
    }
    // A call that finds no line could return early and make the average look better than it is, so
    // a single one fails the run.
    if (lines != state.iterations()) state.SkipWithError("a call gave no line");
    state.SetLabel("goal: under 50 us per call");
}
BENCHMARK(BM_CommentaryNext16Posts)->Unit(benchmark::kMicrosecond);

}  // namespace
