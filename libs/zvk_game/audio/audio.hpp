#pragma once
// The audio director: the one object through which a game window makes
// sound. It owns the output with its shared mixer, the sound library, the
// mix table, the music player of the selected score and the match sounds,
// and lends its parts to whoever ticks those.
//
// Threads: every operation runs on the main thread. The output's callback
// thread renders the mixer under the mixer lock; every write to the mixer
// here is made under that lock, held for that one operation. The
// director's own fields are never touched by the callback thread.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_audio/library.hpp"
#include "zvk_audio/music.hpp"
#include "zvk_audio/output.hpp"
#include "zvk_game/audio/cues.hpp"
#include "zvk_game/audio/mix.hpp"
#include "zvk_game/commentary/commentary.hpp"
#include "zvk_game/fespeech/fespeech.hpp"
#include "zvk_formats/speech.hpp"
#include "zvk_game/matchaudio/matchaudio.hpp"
#include "zvk_settings/settings.hpp"
#include "zvk_sim/world.hpp"

namespace zvk_game::audio {

// A front-end sound source with at most one voice at a time.
enum class Emitter : std::uint8_t { WhisketGUI = 1, PlayerGUI = 2, TxtSparkleGUI = 3, HCard = 4 };

// The cutscenes' speech bank with the clips of its entry.
struct CutsceneSpeech {
    zvk_formats::speech::Bank bank;
    std::vector<zvk_audio::mixer::Sound> clips;
};

class Audio {
public:
    // None when there is no sound device ("no sound: ..." is printed).
    static std::optional<Audio> open(const zvk_assets::vfs::Vfs& vfs);
    static Audio with(const zvk_assets::vfs::Vfs& vfs, zvk_audio::output::Output output);

    void set_volumes(const zvk_settings::Sound& sound);
    void hush(bool on);
    void select(std::string_view key);
    void deselect(std::string_view key);
    void post(std::uint64_t event);
    // Once per drawn frame; the match window passes no events and false.
    void tick(const std::vector<std::uint32_t>& events, bool front_end_active);
    void speech_tick();
    void match_started(std::string_view key, std::string_view folder);
    void challenge_started(std::string_view folder, std::uint32_t kind);
    void match_ended();
    // Replaces the commentary with one for this match, counted from 1.
    void commentary_started(commentary::Setup setup);
    // After each simulation tick: the tick's events to the commentary, then
    // its speech.
    void commentary_tick(const zvk_sim::world::Match& match);
    // A challenge screen's line, through the front-end speech (loaded on
    // first use).
    void challenge_speech(std::uint32_t a, std::uint32_t b);
    // The front-end speech, loaded on first use; none when there is none.
    fespeech::FeSpeech* fe_speech();
    // The music router's filter: drops repeats and what the music's state
    // does not take, posts the rest.
    void route(std::uint64_t event);
    // A cutscene begins: its team folder and the commentary team code of
    // it, the crowd cue armed, and the commentary's lines for it when a
    // commentary and a match (whose teams it names) are there.
    void cutscene_started(std::string_view name, std::string_view team, const zvk_sim::world::Match* match);
    // Plays the sound or speech cue an event name of a cutscene asks for,
    // if it asks for one; every other name is passed over in silence.
    void cutscene_event(std::string_view name);
    // The commentary's lines for a cutscene event of a running match, when
    // there is a commentary and speech to say them with.
    void cutscene_commentary(std::string_view name, const zvk_sim::world::Match& match);

    // What the match window lends to the match sounds: none without a
    // library. It refers into the director, so it is taken for each call.
    std::optional<matchaudio::Context> context();
    matchaudio::MatchAudio* matchaudio() { return matchaudio_ ? &*matchaudio_ : nullptr; }
    const commentary::Commentary* commentary() const { return commentary_ ? &*commentary_ : nullptr; }

    zvk_audio::SharedMixer& mixer() { return *output_.mixer; }
    const zvk_audio::output::Output& output() const { return output_; }
    const Faders& faders() const { return faders_; }
    const zvk_audio::music::MusicPlayer* music() const { return music_ ? &*music_ : nullptr; }
    std::optional<std::uint64_t> pending_event() const { return pending_event_; }
    std::optional<std::uint64_t> routed() const { return routed_; }
    bool has_library() const { return library_.has_value(); }
    std::uint32_t fe_state() const { return fe_state_; }
    std::optional<std::uint64_t> fe_posted() const { return fe_posted_; }
    const std::array<std::optional<zvk_audio::mixer::VoiceId>, 3>& gui_voices() const { return gui_voices_; }
    const std::map<Emitter, zvk_audio::mixer::VoiceId>& emitter_voices() const { return emitter_voices_; }
    std::uint32_t challenge() const { return challenge_; }
    std::string_view cutscene_team() const { return cutscene_team_; }
    std::uint32_t cutscene_team_code() const { return cutscene_team_code_; }
    bool crowd_cue_pending() const { return crowd_cue_pending_; }

private:
    Audio(const zvk_assets::vfs::Vfs& vfs, zvk_audio::output::Output output);

    void stop_music();
    void front_end_sound(std::uint32_t code);
    void front_end_music(std::uint32_t code);
    bool playing(std::string_view key) const;
    void cutscene_sound(std::string_view name, std::string_view path, std::uint32_t id, std::string_view fader);
    void cutscene_speech(std::string_view name, const std::vector<SpeechKey>& keys);
    const CutsceneSpeech* cutscene_bank();

    zvk_audio::output::Output output_;
    std::optional<zvk_audio::library::Library> library_;
    const zvk_assets::vfs::Vfs* vfs_;
    Faders faders_;
    std::optional<zvk_audio::music::MusicPlayer> music_;
    std::optional<std::uint64_t> pending_event_;
    float music_gain_ = 1.0f;
    bool hushed_ = false;
    std::optional<std::string> score_;
    std::optional<std::uint64_t> routed_;
    bool music_ended_ = false;
    bool fe_active_ = false;
    bool fe_music_pending_ = true;
    std::uint32_t fe_state_ = 1;
    std::uint32_t fe_saved_state_ = 1;
    std::optional<std::uint64_t> fe_posted_;
    std::optional<std::uint64_t> gui_frame_;
    std::array<std::optional<zvk_audio::mixer::VoiceId>, 3> gui_voices_{};
    std::map<Emitter, zvk_audio::mixer::VoiceId> emitter_voices_;
    std::uint64_t frame_ = 0;
    std::optional<matchaudio::MatchAudio> matchaudio_;
    std::optional<commentary::Commentary> commentary_;
    std::uint32_t commentary_count_ = 0;
    // Loaded on first use; a load that finds nothing is not retried.
    bool fe_speech_loaded_ = false;
    std::optional<fespeech::FeSpeech> fe_speech_;
    std::string cutscene_team_ = "carrow";
    std::uint32_t cutscene_team_code_ = 0;
    bool crowd_cue_pending_ = false;
    // Loaded on first use; a load that fails is not retried.
    bool cutscene_speech_loaded_ = false;
    std::optional<CutsceneSpeech> cutscene_speech_;
    std::uint32_t challenge_ = 0;
};

}  // namespace zvk_game::audio
