/*
 * Plays music, effects and speech for the front end and for matches through one shared mixer. open
 * finds the output and with adds the library and the mix table, either of which may be missing
 * without stopping the rest. Once per frame, tick turns front-end codes into sounds and into a
 * music state, and posts that state to the score when it changes. In a match, route filters the
 * music events instead and passes on what is left to post, which holds the latest event back until
 * a score has a voice.
 */
#include "zvk_game/audio/audio.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_game/audio/draw.hpp"

namespace zvk_game::audio {

namespace {

using zvk_audio::mixer::Bus;
using zvk_audio::mixer::Params;

bool logging() { return std::getenv("ZVK_AUDIO_LOG") != nullptr; }

// Keys not listed, such as "chal", share the CH fader. The views returned point at literals, so
// they outlive the local `k`.
std::string_view fader_key(std::string_view key) {
    const std::string k = zvk_core::ascii_lower(key);
    if (k == "intl") return "INT";
    if (k == "fe") return "FE";
    if (k == "br") return "BR";
    if (k == "kh") return "KH";
    return "CH";
}

// Events beyond the player's 32-bit range are out of every event table.
std::uint32_t music_event(std::uint64_t e) {
    return e > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                         : static_cast<std::uint32_t>(e);
}

struct FrontEndSound {
    const char* map;
    std::uint32_t event;
    const char* fader;
    std::optional<Emitter> emitter;  // none: the shared group
};

// An emitter gives the sound a voice of its own; {} sends it to the shared group. Codes not
// listed, the music ones among them, make no sound.
std::optional<FrontEndSound> front_end_sound_of(std::uint32_t code) {
    constexpr const char* gui = "Audio/cats/gui.map";
    switch (code) {
        case 1: case 2: case 3: case 4: return FrontEndSound{gui, 61, "GenGUI", {}};
        case 5: return FrontEndSound{gui, 64, "GenGUI", {}};
        case 6: return FrontEndSound{gui, 77, "GenGUI", {}};
        case 7: return FrontEndSound{gui, 63, "GenGUI", {}};
        case 13: return FrontEndSound{gui, 80, "GenGUI", {}};
        case 25: return FrontEndSound{gui, 79, "GenGUI", {}};
        case 8: return FrontEndSound{gui, 82, "TxtSparkleGUI", Emitter::TxtSparkleGUI};
        case 9: return FrontEndSound{gui, 26, "WhisketGUI", Emitter::WhisketGUI};
        case 10: case 11: return FrontEndSound{gui, 14, "PlayerGUI", Emitter::PlayerGUI};
        case 26: case 27: return FrontEndSound{"Audio/cats/osd.map", 71, "HCard", Emitter::HCard};
        default: return std::nullopt;
    }
}

}  // namespace

// Keeps a pointer to `vfs`, which must outlive the director because later loads read through it.
Audio::Audio(const zvk_assets::vfs::Vfs& vfs, zvk_audio::output::Output output)
    : output_(std::move(output)), vfs_(&vfs) {}

std::optional<Audio> Audio::open(const zvk_assets::vfs::Vfs& vfs) {
    auto output = zvk_audio::output::Output::open();
    if (!output) {
        fmt::print(stderr, "no sound: {}\n", output.error().text());
        return std::nullopt;
    }
    if (logging())
        fmt::print(stderr, "audio output: {}, {} Hz, period {} frames, buffer {} frames\n", output->name,
                   output->sample_rate(), output->period_frames, output->buffer_frames);
    return with(vfs, std::move(*output));
}

// A failed load is printed and play goes on: without a library there are no effects or speech, and
// without a mix table the music and front-end sounds play at gain 1.
Audio Audio::with(const zvk_assets::vfs::Vfs& vfs, zvk_audio::output::Output output) {
    Audio a(vfs, std::move(output));
    if (auto library = zvk_audio::library::Library::open(vfs)) a.library_ = std::move(*library);
    else fmt::print(stderr, "no sound effects: {}\n", library.error().text());
    if (const auto script = vfs.read(kMixScript)) a.faders_ = read_mix(script->view());
    else fmt::print(stderr, "{}: {}\n", kMixScript, script.error().text());
    return a;
}

void Audio::set_volumes(const zvk_settings::Sound& sound) {
    const zvk_settings::Gains g = sound.gains();
    auto m = output_.mixer->lock();
    m->buses[static_cast<std::size_t>(Bus::Music)] = g.music;
    m->buses[static_cast<std::size_t>(Bus::Effects)] = g.effects;
    m->buses[static_cast<std::size_t>(Bus::Speech)] = g.speech;
}

// hushed_ outlasts the score, so music selected while hushed starts silent, and music_gain_ keeps
// the level to return to. Both the player's params and those of a voice already sounding have to
// change.
void Audio::hush(bool on) {
    hushed_ = on;
    if (!music_) return;
    Params p = music_->params();
    p.gain = on ? 0.0f : music_gain_;
    music_->set_params(p);
    if (const auto voice = music_->voice()) {
        auto m = output_.mixer->lock();
        m->set_params(*voice, p);
    }
}

bool Audio::playing(std::string_view key) const {
    return music_ && zvk_core::eq_ignore_ascii_case(music_->score().name, key);
}

void Audio::stop_music() {
    if (!music_) return;
    music_->stop(*output_.mixer);
    music_.reset();
}

// Switches scores, or does nothing when this one is already in place. The old score stops before
// the new one loads, so a failed load leaves no music and any pending event still waiting.
void Audio::select(std::string_view key) {
    if (playing(key)) return;
    stop_music();
    auto score = zvk_audio::music::Score::load(*vfs_, key);
    if (!score) {
        fmt::print(stderr, "music {}: {}\n", key, score.error().text());
        return;
    }
    // The two faders multiply: 0.8 for the key and 0.5 for Music give 0.4.
    music_gain_ = faders_.empty() ? 1.0f : fader(faders_, fader_key(key)) * fader(faders_, "Music");
    const Params params{hushed_ ? 0.0f : music_gain_, 0.0f, 1.0f, Bus::Music, false};
    music_.emplace(std::move(*score), params);
    auto done = music_->start(*output_.mixer, 0);
    // Emptied here whether or not start succeeded, so a pending event is posted at most once, and
    // only to a score that has started.
    const std::optional<std::uint64_t> pending = std::exchange(pending_event_, std::nullopt);
    if (done && pending) done = music_->post(*output_.mixer, music_event(*pending));
    if (done) fmt::print(stderr, "music: {}\n", music_->score().name);
    else fmt::print(stderr, "music {}: {}\n", key, done.error().text());
}

// Leaves the music alone when another score has taken over since.
void Audio::deselect(std::string_view key) {
    if (playing(key)) stop_music();
}

// Reaches the score only while it has a voice; otherwise the event waits for select to start one.
// There is room for one, so a later event replaces an earlier one.
void Audio::post(std::uint64_t event) {
    if (music_ && music_->voice()) {
        if (auto done = music_->post(*output_.mixer, music_event(event)); !done)
            fmt::print(stderr, "music {}: event {}: {}\n", music_->score().name, event, done.error().text());
        return;
    }
    pending_event_ = event;
}

void Audio::front_end_sound(std::uint32_t code) {
    if (!library_) return;
    const auto sound = front_end_sound_of(code);
    if (!sound) return;
    if (!sound->emitter) {
        // The shared group takes one sound per frame. The frame is claimed before the load, so a
        // failed load uses it up as well.
        if (gui_frame_ == frame_) return;
        gui_frame_ = frame_;
    }
    auto pcm = library_->event(*vfs_, sound->map, sound->event, sound_draw(code, frame_));
    if (!pcm) {
        fmt::print(stderr, "{}: {}\n", sound->map, pcm.error().text());
        return;
    }
    // The lookup succeeded but gave no sound to play.
    if (!*pcm) return;
    const float gain = faders_.empty() ? 1.0f : fader(faders_, sound->fader) * fader(faders_, "GUI");
    const Params params{gain, 0.0f, 1.0f, Bus::Effects, false};
    // Locked only after the sound is loaded, so the load does not hold up the callback thread.
    auto m = output_.mixer->lock();
    if (!sound->emitter) {
        // Takes the first empty or finished slot. With all three busy, the voice in slot 0 is
        // stopped, the others move down one and the new voice goes last.
        std::size_t slot = 0;
        while (slot < gui_voices_.size() && gui_voices_[slot] && m->is_playing(*gui_voices_[slot])) ++slot;
        if (slot == gui_voices_.size()) {
            m->stop(*gui_voices_[0]);
            gui_voices_[0] = gui_voices_[1];
            gui_voices_[1] = gui_voices_[2];
            slot = gui_voices_.size() - 1;
        }
        gui_voices_[slot] = m->play(std::move(**pcm), params);
        return;
    }
    // The old voice stops only once the new sound has loaded, so a failed load leaves it playing.
    if (const auto old = emitter_voices_.find(*sound->emitter); old != emitter_voices_.end()) {
        m->stop(old->second);
        emitter_voices_.erase(old);
    }
    emitter_voices_[*sound->emitter] = m->play(std::move(**pcm), params);
}

// Keeps the music state that tick posts. Code 21 enters state 3 and remembers the one before, and
// 22 returns there: starting from 2, the codes 21 and 22 give 3 and then 2.
void Audio::front_end_music(std::uint32_t code) {
    switch (code) {
        case 12:
            // Allows one start per activation of the front end; code 24 selects without this
            // limit.
            if (fe_music_pending_) {
                fe_music_pending_ = false;
                select("FE");
            }
            break;
        case 24: select("FE"); break;
        case 15:
            // Code 15 does not break into state 3, while 16, 19 and 20 do.
            if (fe_state_ != 3) fe_state_ = 1;
            break;
        case 16: case 20: fe_state_ = 2; break;
        case 19: fe_state_ = 4; break;
        case 21:
            // A second 21 must not save 3 over the remembered state, or 22 would stay in 3.
            if (fe_state_ != 3) {
                fe_saved_state_ = fe_state_;
                fe_state_ = 3;
            }
            break;
        case 22: fe_state_ = fe_saved_state_; break;
        case 23:
            // Forgotten so that the state is posted anew once the score is back.
            fe_posted_.reset();
            if (playing("FE")) stop_music();
            break;
        default: break;
    }
}

void Audio::tick(const std::vector<std::uint32_t>& events, bool front_end_active) {
    // Counted up before the events, because front_end_sound compares gui_frame_ with it.
    frame_ += 1;
    speech_tick();
    if (front_end_active && !fe_active_) {
        fe_active_ = true;
        fe_music_pending_ = true;
        fe_state_ = 1;
        fe_posted_.reset();
    }
    for (const std::uint32_t c : events) {
        if (logging()) fmt::print(stderr, "audio event {}\n", c);
        front_end_sound(c);
        if (fe_active_) front_end_music(c);
    }
    // Checked after the events, so the codes of the closing frame still reach the music state
    // before the score stops.
    if (fe_active_ && !front_end_active) {
        fe_active_ = false;
        if (playing("FE")) stop_music();
    }
    if (music_) {
        if (playing("FE")) {
            // State 1 goes out as event 0, the others under their own number.
            const std::uint64_t m = fe_state_ == 1 ? 0 : fe_state_;
            if (fe_posted_ != m) {
                fe_posted_ = m;
                post(m);
            }
        }
        if (music_)
            if (auto done = music_->update(*output_.mixer); !done)
                fmt::print(stderr, "music: {}\n", done.error().text());
    }
    // Passes no lines; the match's own come through commentary_tick.
    if (commentary_ && library_) commentary_->update({}, *library_, *vfs_, *output_.mixer);
}

void Audio::speech_tick() {
    // Reads fe_speech_ directly, since calling fe_speech() would load it on the first frame.
    if (!library_ || !fe_speech_) return;
    const float gain = fader(faders_, "Speech");
    fe_speech_->update(*library_, *vfs_, *output_.mixer, gain);
}

fespeech::FeSpeech* Audio::fe_speech() {
    if (!fe_speech_loaded_) {
        // Set before the library check, so a first call without a library also settles the answer
        // for good.
        fe_speech_loaded_ = true;
        if (library_) fe_speech_ = fespeech::FeSpeech::load(*vfs_, *library_, 0);
    }
    return fe_speech_ ? &*fe_speech_ : nullptr;
}

void Audio::challenge_speech(std::uint32_t a, std::uint32_t b) {
    fespeech::FeSpeech* speech = fe_speech();
    if (!speech) return;
    // b from 1 to 11 selects one bit; 0 and anything from 12 up select all, which also keeps the
    // shift from going negative. b = 3 gives 1 << 2 = 4 with third 32, and b = 1 gives 1 with
    // third 1.
    const bool any = b == 0 || b >= 12;
    const std::uint32_t third = any ? 0xFFFFFFFF : (b == 2 || b == 3 || b == 11) ? 32 : 1;
    speech->post(11, {fespeech::flow_mask(a), any ? 0xFFFFFFFF : 1u << (b - 1), third});
}

void Audio::match_started(std::string_view key, std::string_view folder) {
    matchaudio_.emplace(std::string(folder));
    score_ = std::string(key);
    // Cleared before route(0), which would otherwise drop the event as a repeat if the last one
    // routed was also 0.
    routed_.reset();
    music_ended_ = false;
    select(key);
    route(0);
}

// Unlike match_started, this routes no opening event, so the first one to arrive meets an empty
// routed_.
void Audio::challenge_started(std::string_view folder, std::uint32_t kind) {
    challenge_ = kind;
    matchaudio_.emplace(std::string(folder));
    score_ = "chal";
    routed_.reset();
    music_ended_ = false;
    select("chal");
}

void Audio::match_ended() {
    challenge_ = 0;
    if (matchaudio_) {
        matchaudio_->stop(*output_.mixer);
        matchaudio_.reset();
    }
    if (commentary_) {
        commentary_->stop(*output_.mixer);
        commentary_.reset();
    }
    // Emptying score_ also makes route ignore events until the next start.
    if (auto key = std::exchange(score_, std::nullopt)) deselect(*key);
}

void Audio::commentary_started(commentary::Setup setup) {
    // The count rises even when there is no library or the load fails.
    setup.match_number = ++commentary_count_;
    if (commentary_) commentary_->stop(*output_.mixer);
    commentary_.reset();
    if (library_) commentary_ = commentary::Commentary::load(*vfs_, *library_, setup);
}

void Audio::commentary_tick(const zvk_sim::world::Match& match) {
    if (!commentary_ || !library_) return;
    const auto lines = commentary_->match_events(match);
    commentary_->update(lines, *library_, *vfs_, *output_.mixer);
}

// With nothing routed yet an event passes. After 7 only 13 gets through; after 10 only 11 or 12,
// which are refused after anything else; and 1 is refused right after 5. So 10, 3, 11, 12 in a row
// posts 10 and 11.
void Audio::route(std::uint64_t e) {
    if (!score_) return;
    if (music_ended_ && e != 13) return;
    if (routed_) {
        const std::uint64_t l = *routed_;
        const bool end = e == 11 || e == 12;
        if (e == l || (l == 5 && e == 1) || (l == 10 && !end) || (l != 10 && end)) return;
    }
    // Counts as routed even when post merely stores it as pending.
    routed_ = e;
    if (e == 7) music_ended_ = true;
    post(e);
}

std::optional<matchaudio::Context> Audio::context() {
    if (!library_) return std::nullopt;
    return matchaudio::Context{*library_, *vfs_, *output_.mixer, faders_};
}

}  // namespace zvk_game::audio
