// One frame of the audio director with a match running: the music
// router and its routing, the match sounds' tick with all 29 emitters
// sounding, the commentary's events and speech with a possession change
// every tick, and the director's frame tick with a score playing. A frame
// runs up to three simulation ticks in 1/24 s, so the goal is under
// 100 us for one tick and one frame.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "testing/audio_tree.hpp"
#include "testing/game_data/game_data.hpp"
#include "testing/scripted_match.hpp"
#include "testing/sound_map_writer.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/audio/audio.hpp"
#include "zvk_game/audio/router.hpp"
#include "zvk_game/commentary/setup.hpp"

namespace {

namespace wm = zvk_testing::sound_map;

void BM_AudioTickWithMatch(benchmark::State& state) {
    zvk_testing::TempDir dir;
    // The game data's speech under the benchmark's own sounds.
    if (const auto written = zvk_testing::game_data::write_all(dir.path()); !written) {
        state.SkipWithError(written.error().c_str());
        return;
    }
    for (const auto& f : zvk_testing::audio_tree::write_audio_tree()) dir.write(f.path, f.bytes);
    // One map for every sound map of the match sounds, holding every event they play.
    wm::Map map;
    map.banks = {{"sfx\\crowd"}};
    std::vector<wm::Event> events;
    for (std::uint32_t id = 1; id <= 90; ++id) events.push_back({id, {{{{1 + id % 2, 65535}}, {}, {}}}, {}});
    map.groups = {{events, {}}};
    const auto bytes = wm::write_map(map);
    for (const char* name : {"Audio/Stadium/england/crowd.map", "Audio/Stadium/england/stadium.map",
                             "Audio/cats/chaser.map", "Audio/cats/lobbet.map", "Audio/cats/whisket.map",
                             "Audio/cats/rammet.map", "Audio/cats/foley.map", "Audio/cats/seeker.map",
                             "Audio/cats/osd.map"})
        dir.write(name, bytes);
    const auto vfs = zvk_assets::vfs::Vfs::open(dir.path()).value();

    std::optional<zvk_game::audio::Audio> audio;
    audio.emplace(zvk_game::audio::Audio::with(vfs, zvk_audio::output::Output::offline(44100)));
    audio->match_started("Intl", "Audio/Stadium/england");
    auto cx = audio->context().value();
    auto& sounds = *audio->matchaudio();
    for (std::uint8_t e = 0; e < zvk_game::matchaudio::kEmitters; ++e) sounds.play(cx, e, 10 + e, 0.0f, 1000.0f);
    const std::size_t busy = sounds.voices.size();
    audio->commentary_started(zvk_game::commentary::match_setup(vfs, "England", "France", "england", 0));
    if (!audio->commentary()) {
        state.SkipWithError("no commentary");
        return;
    }

    zvk_testing::ScriptedMatch match;
    match.ball(-20.0, 0.0);
    zvk_game::audio::MusicRouter router;
    std::uint64_t t = 0;
    for (auto _ : state) {
        // The holder's side changes every tick: the low bed restarts and a
        // tackle or cheer plays.
        match.holder(t % 2);
        match.event(static_cast<zvk_sim::world::EventKind>(17), 0, match.player_of(t++ % 2));
        match.advance();
        for (const std::uint64_t e : router.tick(*match)) audio->route(e);
        sounds.tick(cx, *match, nullptr);
        audio->commentary_tick(*match);
        audio->tick({}, false);
        benchmark::DoNotOptimize(sounds.voices.size());
    }
    state.SetLabel("goal: under 100 us; " + std::to_string(busy) + " emitters sounding at the start");
}

}  // namespace

BENCHMARK(BM_AudioTickWithMatch)->Unit(benchmark::kMicrosecond);
