// The director's side of the cutscene cues: the cutscene's team, the one
// crowd cue a cutscene may sound, its sound cues and its speech bank.

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "zvk_formats/audio.hpp"
#include "zvk_game/audio/audio.hpp"
#include "zvk_game/audio/draw.hpp"

namespace zvk_game::audio {

namespace {

using zvk_audio::mixer::Bus;
using zvk_audio::mixer::Params;

// Any value turns logging on, even an empty one, since only presence is tested.
bool cutscene_logging() { return std::getenv("ZVK_AUDIO_LOG") != nullptr; }

}  // namespace

void Audio::cutscene_started(std::string_view name, std::string_view team, const zvk_sim::world::Match* match) {
    // Team, team code and crowd cue are reset before the early return, so later cues work without
    // a match or commentary. This call has to come before cutscene_event, which reads all three.
    cutscene_team_code_ = commentary::team_code(team);
    cutscene_team_ = std::string(team);
    crowd_cue_pending_ = true;
    if (!commentary_ || !library_ || !match) return;
    const auto lines = commentary_->cutscene(name, *match);
    commentary_->update(lines, *library_, *vfs_, *output_.mixer);
}

void Audio::cutscene_commentary(std::string_view name, const zvk_sim::world::Match& match) {
    if (!commentary_ || !library_) return;
    const auto lines = commentary_->trigger(name, match);
    commentary_->update(lines, *library_, *vfs_, *output_.mixer);
}

void Audio::cutscene_event(std::string_view name) {
    // Tried first, because sound_cue would also split a speech name, into the category SPEECH, and
    // find no map for it.
    if (const auto keys = speech_keys(name, cutscene_team_code_)) {
        cutscene_speech(name, *keys);
        return;
    }
    const auto cue = sound_cue(name);
    if (!cue) return;
    if (cue->category == "CROWDCUT") {
        const std::optional<std::uint32_t> pair =
            commentary_ ? std::optional<std::uint32_t>(commentary_->setup().pair()) : std::nullopt;
        const auto id = crowd_cut_event(cue->word, cutscene_team_code_, pair);
        // Only the first crowd cut after the cutscene began may sound.
        const bool armed = std::exchange(crowd_cue_pending_, false);
        // The cue is spent before id is looked at: a crowd cut with no event for this team plays
        // nothing and still silences the later ones.
        if (armed && id) cutscene_sound(name, kCrowdCutMap, *id, cue_fader_name(CueFader::Streamed));
        return;
    }
    // These two words stay silent in their own challenge; other CHLANGE words go on to the lookup.
    if (cue->category == "CHLANGE" &&
        ((challenge_ == 2 && cue->word == "SPMOVE") || (challenge_ == 5 && cue->word == "TACKLE")))
        return;
    const auto category = cutscene_category(cue->category);
    if (!category) return;
    const auto id = cue_event(cue->word);
    if (!id || !library_) return;
    std::string path;
    switch (category->folder) {
        case CueFolder::Cats: path = fmt::format("Audio/cats/{}", category->map); break;
        case CueFolder::Stadium:
            path = fmt::format("{}/{}", matchaudio_ ? std::string_view(matchaudio_->folder) : kDefaultStadium,
                               category->map);
            break;
        // Uses the team name as cutscene_started received it, not the team code.
        case CueFolder::Team: path = fmt::format("Audio/Teams/{}/{}", cutscene_team_, category->map); break;
    }
    cutscene_sound(name, path, *id, cue_fader_name(category->fader));
}

void Audio::cutscene_sound(std::string_view name, std::string_view path, std::uint32_t id, std::string_view fader_name) {
    if (!library_) return;
    auto pcm = library_->event(*vfs_, path, id, sound_draw(id, frame_));
    if (!pcm) {
        if (cutscene_logging()) fmt::print(stderr, "cutscene sound {}: {}\n", name, pcm.error().text());
        return;
    }
    // The lookup succeeded but gave no sound, which is not reported as an error.
    if (!*pcm) return;
    if (cutscene_logging()) fmt::print(stderr, "cutscene sound {}: {} {}\n", name, path, id);
    const Params params{fader(faders_, fader_name), 0.0f, 1.0f, Bus::Effects, false};
    // Locked only after the sound is loaded, so the mixer isn't held up during the lookup.
    auto m = output_.mixer->lock();
    m->play(std::move(**pcm), params);
}

const CutsceneSpeech* Audio::cutscene_bank() {
    if (cutscene_speech_loaded_) return cutscene_speech_ ? &*cutscene_speech_ : nullptr;
    // Set before the first attempt so that a failure is remembered: its message is printed once,
    // and later calls return null without reading again.
    cutscene_speech_loaded_ = true;
    if (!library_) return nullptr;
    const auto bytes = vfs_->read(kCutsceneSpeech);
    if (!bytes) {
        fmt::print(stderr, "{}: {}\n", kCutsceneSpeech, bytes.error().text());
        return nullptr;
    }
    const auto hdr = zvk_formats::audio::read_hdr(bytes->view());
    if (!hdr) {
        fmt::print(stderr, "{}: {}\n", kCutsceneSpeech, hdr.error().text());
        return nullptr;
    }
    auto bank = zvk_formats::speech::parse_bank(hdr->payload);
    if (!bank) {
        fmt::print(stderr, "{}: {}\n", kCutsceneSpeech, bank.error().text());
        return nullptr;
    }
    auto clips = library_->speech(*vfs_, "English", kCutsceneClips);
    if (!clips) {
        fmt::print(stderr, "CS speech: {}\n", clips.error().text());
        return nullptr;
    }
    // Stored once bank and clips are both loaded, so a non-null result has both. The pointer leads
    // into the member and lasts as long as that value.
    cutscene_speech_ = CutsceneSpeech{std::move(*bank), std::move(*clips)};
    return &*cutscene_speech_;
}

void Audio::cutscene_speech(std::string_view name, const std::vector<SpeechKey>& keys) {
    const CutsceneSpeech* speech = cutscene_bank();
    if (!speech) return;
    std::vector<zvk_audio::mixer::Sound> said;
    for (const SpeechKey& key : keys) {
        const auto clip = zvk_formats::speech::pick(speech->bank, key);
        // The bank's index is checked against the separately loaded clips. A key without a clip is
        // reported and skipped, and the remaining keys are still spoken.
        if (clip && *clip < speech->clips.size()) said.push_back(speech->clips[*clip]);
        else fmt::print(stderr, "cutscene speech {}: no clip for keys [{}, {}]\n", name, key[0], key[1]);
    }
    if (said.empty()) return;
    if (cutscene_logging()) fmt::print(stderr, "speech {}\n", name);
    const Params params{fader(faders_, "Speech"), 0.0f, 1.0f, Bus::Speech, false};
    // One lock covers play and queue, so the first clip can't end before the rest are attached to
    // its voice. WINBRK for team 3 asks for two clips, said back to back.
    auto m = output_.mixer->lock();
    const zvk_audio::mixer::VoiceId voice = m->play(said.front(), params);
    for (std::size_t i = 1; i < said.size(); ++i) m->queue(voice, said[i]);
}

}  // namespace zvk_game::audio
