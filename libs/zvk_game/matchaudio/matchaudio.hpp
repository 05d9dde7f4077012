#pragma once
// The sound effects and crowd of a running match or training challenge: 29
// emitters, each with at most one voice, fed from the old sound maps and
// stepped once per simulation tick, with per-tick fades of their levels.
//
// Threads: only the main thread calls it. Every change to the mixer is made
// under the mixer lock, taken once per `play`, once per `silence` and once
// per tick for the fades; the library and file system are used outside it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_audio/library.hpp"
#include "zvk_audio/shared_mixer.hpp"
#include "zvk_game/audio/mix.hpp"
#include "zvk_sim/human.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::matchaudio {

using Emitter = std::uint8_t;  // 0 to 28
inline constexpr std::size_t kEmitters = 29;

// What the director lends to every call.
struct Context {
    const zvk_audio::library::Library& library;
    const zvk_assets::vfs::Vfs& vfs;
    zvk_audio::SharedMixer& mixer;
    const audio::Faders& faders;
};

struct Voice {
    zvk_audio::mixer::VoiceId id = 0;
    float gain = 1.0f;   // name × group fader
    float level = 1.0f;  // the voice's mixer gain is level × gain
    float target = 1.0f;
    float step = 0.0f;   // per tick; 0 when not fading
};

struct DelayedPlay {
    std::uint64_t due = 0;
    Emitter emitter = 0;
    std::uint32_t id = 0;
};

struct DelayedFade {
    std::uint64_t due = 0;
    Emitter emitter = 0;
    float ms = 0.0f;
};

// The emitter's log and first fader name, and its group fader.
std::string_view emitter_name(Emitter e);
std::string_view emitter_group(Emitter e);
// The emitter's sound map path for the match folder.
std::string emitter_map(Emitter e, std::string_view folder);

class MatchAudio {
public:
    explicit MatchAudio(std::string folder) : folder(std::move(folder)) {}

    void play(const Context& cx, Emitter e, std::uint32_t id, float start, float fade_ms);
    // `input`: the human's pad of this tick, if any.
    void tick(const Context& cx, const zvk_sim::world::Match& match, const zvk_sim::human::Input* input);
    void silence(zvk_audio::SharedMixer& mixer, Emitter e);
    void stop(zvk_audio::SharedMixer& mixer);

    // One fade step of every voice; the caller holds the mixer lock.
    void apply_fades(zvk_audio::mixer::Mixer& mixer);

    std::optional<std::uint64_t> holder_team;
    std::optional<bool> race_leader;
    std::optional<std::uint64_t> human_team;
    std::string folder;
    std::vector<DelayedPlay> delayed_plays;
    std::vector<DelayedFade> delayed_fades;
    std::map<Emitter, Voice> voices;
    std::uint64_t ticks = 0;
    std::uint64_t seen = 0;
    bool horn0 = false;
    bool horn1 = false;
    std::uint8_t last_zone = 0;
    std::uint8_t last_away = 2;
    bool started = false;
    bool boost_held = false;
    bool seeker_boosting = false;
    bool in_sweet_spot = false;

private:
    void up(const Context& cx, Emitter e, std::uint32_t id);
    void down(Emitter e, float ticks);
    void events(const Context& cx, const zvk_sim::world::Match& match, bool kick_off);
    void race(const Context& cx, const zvk_sim::world::Match& match, const zvk_sim::human::Input* input);
};

// The folder of a stadium's crowd and stadium sound maps.
std::string stadium_folder(const zvk_assets::vfs::Vfs& vfs, std::string_view stadium);

}  // namespace zvk_game::matchaudio
