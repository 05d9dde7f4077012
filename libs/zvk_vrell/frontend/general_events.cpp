// The front end's requests to the engine (movies, speech, matches, display
// modes, pausing) and the state kept with them. The host only records;
// the live game acts between frames.

#include <bit>
#include <cmath>

#include "zvk_core/text.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_vrell/frontend/natives.hpp"

namespace zvk_vrell::frontend {

namespace {

using zvk_core::fail;
namespace ev = engine_event;

// Each handler here turns a script's argument words into a typed event appended to
// fe.engine_events, so the list holds the requests in call order. Some also store what they were
// told (pause, language, display mode, wide screen, visibility), and is_paused and
// current_display_mode read it back. A handler that touches script memory does so before raising,
// so a fault returns an error and leaves no event. Audio events and console commands go to lists
// of their own. The table at the end ties script names to handlers.
constexpr std::uint32_t kUnknownLanguage = 0x80020005;
// This key and the next are looked up with fe.entry, like the hashed name in init_match. An entry
// that does not exist is skipped without an error.
constexpr std::uint32_t kControlsPathEntry = 0x31F694A1;
constexpr std::uint32_t kMatchResetEntry = 0x5B41EE60;

// Appends one event and replies 0. It cannot fail, so a handler does all its checks and memory
// access first and ends with this call.
template <class Event>
vm::Result<Reply> raise(FrontEnd& fe, Event event) {
    fe.engine_events.emplace_back(std::move(event));
    return done();
}

// Empty for address 0; invalid UTF-8 becomes the replacement character.
vm::Result<std::string> text_at(const vm::Vm& vm, std::uint32_t at) {
    if (at == 0) return std::string();
    // The read fails when the text leaves mapped memory before its terminating zero, and the
    // callers pass that error on without recording anything.
    auto bytes = vm.memory.cstr(at);
    if (!bytes) return fail(vm::Error::memory(bytes.error()));
    return zvk_core::utf8_lossy(*bytes);
}

// Any nonzero word enters the front end; 0 or no argument leaves it. Entering records three events
// in this order: entry, visible, fade off. Leaving records just the first two, with false.
vm::Result<Reply> frontend_entry(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const bool on = arg(args, 0) != 0;
    fe.engine_events.emplace_back(ev::FrontendEntry{on});
    fe.engine_events.emplace_back(ev::FrontendVisible{on});
    fe.frontend_visible = on;
    if (on) {
        fe.engine_events.emplace_back(ev::ScreenFade{false});
        // Stays set once the front end has been entered: leaving with 0 clears frontend_visible
        // but not this.
        fe.frontend_entered = true;
    }
    return done();
}

// The argument is inverted: nonzero hides the front end for the cut scene, while 0 or no argument
// shows it again. Unlike frontend_entry this records no entry event and leaves frontend_entered
// alone.
vm::Result<Reply> cut_scene_entry(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.frontend_visible = arg(args, 0) == 0;
    return raise(fe, ev::FrontendVisible{fe.frontend_visible});
}

// Just 0 or a missing argument asks for the load screen; a nonzero word such as 5 succeeds and
// records nothing.
vm::Result<Reply> load_screen(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    if (arg(args, 0) != 0) return done();
    return raise(fe, ev::LoadScreen{});
}

// Any nonzero word pauses. The word becomes a bool, so after a call with 7 is_paused replies 1,
// not 7.
vm::Result<Reply> set_paused(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.paused = arg(args, 0) != 0;
    return raise(fe, ev::Paused{fe.paused});
}

vm::Result<Reply> is_paused(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) { return done(fe.paused); }

vm::Result<Reply> timeout_enable(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return raise(fe, ev::TimeoutEnable{arg(args, 0)});
}

// A refusal is an ordinary reply carrying kUnknownLanguage, not a fault, so the script goes on
// running and can test for it.
vm::Result<Reply> change_language(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    const std::uint32_t language = arg(args, 0);
    // This comes before the table check, so asking for the current language succeeds quietly even
    // when no table of it exists.
    if (language == fe.language) return done();
    // Without any tables the language is announced anyway.
    if (!fe.languages.empty() && !fe.switch_language(vm, language)) return done(kUnknownLanguage);
    // Reached after a successful switch or when there are no tables at all; a refused language has
    // already returned, leaving the stored one and the event list as they were.
    fe.language = language;
    return raise(fe, ev::ChangeLanguage{language});
}

// The channel is the low byte of the first word, so 0x1203 becomes 3. The second word holds the
// bits of a float, not an integer: 0x3F000000 is 0.5. Finite volumes pass unclamped.
vm::Result<Reply> audio_volume(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const float volume = std::bit_cast<float>(arg(args, 1));
    // The volume goes to the mixer: a NaN or infinite word is silence.
    return raise(fe, ev::AudioVolume{static_cast<std::uint8_t>(arg(args, 0)), std::isfinite(volume) ? volume : 0.0f});
}

// The three words go on as they came. A missing one reads as 0, so two arguments give a third word
// of 0; the other speech natives follow the same rule.
vm::Result<Reply> results_speech(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return raise(fe, ev::ResultsSpeech{arg(args, 0), arg(args, 1), arg(args, 2)});
}

vm::Result<Reply> frontend_speech(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return raise(fe, ev::FrontendSpeech{arg(args, 0), arg(args, 1), arg(args, 2)});
}

vm::Result<Reply> cut_scene_speech(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return raise(fe, ev::CutSceneSpeech{arg(args, 0), arg(args, 1)});
}

vm::Result<Reply> challenge_speech(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return raise(fe, ev::ChallengeSpeech{arg(args, 0), arg(args, 1)});
}

vm::Result<Reply> play_cut_scene(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return raise(fe, ev::PlayCutScene{arg(args, 0)});
}

// The name is copied out of script memory now, so the event does not depend on that memory later.
// Address 0 gives an empty name, and the event is still raised.
vm::Result<Reply> play_movie(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    auto name = text_at(vm, arg(args, 0));
    if (!name) return fail(std::move(name.error()));
    return raise(fe, ev::PlayMovie{std::move(*name), arg(args, 1)});
}

vm::Result<Reply> refresh_wavy_flags(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    return raise(fe, ev::RefreshWavyFlags{});
}

// One body serves both input natives. The flag byte is 1 for Asian input and 0 otherwise, and the
// event names the matching controls path.
template <bool Asian>
vm::Result<Reply> controls_path(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t>) {
    // Without the entry there is nothing to update, but the event is still raised.
    if (const Entry* e = fe.entry(kControlsPathEntry)) {
        const std::uint8_t flag = Asian ? 1 : 0;
        // Writes exactly one byte, so the bytes after it in the block keep their values. A fault
        // returns before the event.
        if (auto w = vm.memory.write(e->address, std::span(&flag, 1)); !w) return fail(vm::Error::memory(w.error()));
    }
    return raise(fe, ev::ControlsPath{Asian ? "FrontEnd/Common/AControl" : "FrontEnd/Common/Controls"});
}

vm::Result<Reply> screen_fade(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return raise(fe, ev::ScreenFade{arg(args, 0) != 0});
}

// Looks at the low byte alone, so 0x100 turns wide screen off. screen_fade tests the whole word,
// and there 0x100 means on.
vm::Result<Reply> wide_screen(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.wide_screen = (arg(args, 0) & 0xFF) != 0;
    return raise(fe, ev::WideScreen{fe.wide_screen});
}

// The event's flag is true unless the challenge entry exists and holds a negative number. The
// challenge is read before the reset entry is written, so a failed read changes nothing.
vm::Result<Reply> init_match(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t>) {
    bool flag = true;
    if (const Entry* e = fe.entry(zvk_formats::flow::name_hash("CurrentChallengeNum"))) {
        auto challenge = vm.memory.u32(e->address);
        if (!challenge) return fail(vm::Error::memory(challenge.error()));
        // The word is read as signed: 0xFFFFFFFF is -1 and gives false, 0x7FFFFFFF gives true.
        flag = static_cast<std::int32_t>(*challenge) >= 0;
    }
    // Clears a full 32-bit word. A missing entry is passed over, while one that faults stops the
    // native before its event.
    if (const Entry* e = fe.entry(kMatchResetEntry))
        if (auto w = vm.memory.write_u32(e->address, 0); !w) return fail(vm::Error::memory(w.error()));
    return raise(fe, ev::InitMatch{flag});
}

vm::Result<Reply> deinit_match(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    return raise(fe, ev::DeInitMatch{});
}

vm::Result<Reply> load_set(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return raise(fe, ev::LoadSetRequest{arg(args, 0)});
}

vm::Result<Reply> unload_set(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    return raise(fe, ev::UnloadSetRequest{arg(args, 0)});
}

vm::Result<Reply> init_game_audio(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    return raise(fe, ev::GameInitGameAudio{});
}

// The word is stored as given, without a look at display_modes, and current_display_mode returns
// it unchanged.
vm::Result<Reply> change_display(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.display_mode = arg(args, 0);
    return raise(fe, ev::ChangeDisplay{fe.display_mode});
}

vm::Result<Reply> current_display_mode(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t>) {
    return done(fe.display_mode);
}

// Replies with the index of the first listed mode equal in all three words, or 0xFFFFFFFF for no
// match, fewer than three arguments or a depth other than 16 or 32. A 24-bit mode is therefore
// refused even when it is listed.
vm::Result<Reply> verify_display(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    const DisplayMode wanted{arg(args, 0), arg(args, 1), arg(args, 2)};
    if (args.size() < 3 || (wanted.depth != 16 && wanted.depth != 32)) return done(0xFFFFFFFF);
    for (std::size_t k = 0; k < fe.display_modes.size(); ++k)
        if (fe.display_modes[k] == wanted) return done(static_cast<std::uint32_t>(k));
    return done(0xFFFFFFFF);
}

// Goes to audio_events rather than engine_events, so its order relative to engine events is not
// kept. A call without an argument queues 0.
vm::Result<Reply> send_audio_event(FrontEnd& fe, vm::Vm&, std::span<const std::uint32_t> args) {
    fe.audio_events.push_back(arg(args, 0));
    return done();
}

vm::Result<Reply> execute_command(FrontEnd& fe, vm::Vm& vm, std::span<const std::uint32_t> args) {
    auto command = text_at(vm, arg(args, 0));
    if (!command) return fail(std::move(command.error()));
    // Address 0 and an empty text both end up here as an empty string and queue nothing, yet the
    // native still succeeds.
    if (!command->empty()) fe.console_commands.push_back(std::move(*command));
    return done();
}

// Script names and their handlers. The two input natives are the two instances of controls_path,
// so a change to that body affects both.
constexpr NamedHandler kNatives[] = {
    {"General_FrontendEntry", frontend_entry},
    {"General_FrontendCutSceneEntry", cut_scene_entry},
    {"General_LoadScreen", load_screen},
    {"General_SetPaused", set_paused},
    {"General_IsPaused", is_paused},
    {"General_TimeoutEnable", timeout_enable},
    {"General_ChangeLanguage", change_language},
    {"General_AudioVolumeEvent", audio_volume},
    {"General_PlayResultsSpeech", results_speech},
    {"General_PlayFrontendSpeech", frontend_speech},
    {"General_PlayCutSceneSpeech", cut_scene_speech},
    {"General_PlayChallengeSpeech", challenge_speech},
    {"General_PlayCutScene", play_cut_scene},
    {"General_PlayMovie", play_movie},
    {"General_RefreshWavyFlags", refresh_wavy_flags},
    {"General_SetAsianInput", controls_path<true>},
    {"General_SetNonAsianInput", controls_path<false>},
    {"General_ScreenFade", screen_fade},
    {"General_EnableWideScreen", wide_screen},
    {"General_InitMatch", init_match},
    {"General_DeInitMatch", deinit_match},
    {"General_LoadSet", load_set},
    {"General_UnloadSet", unload_set},
    {"General_GameInitGameAudio", init_game_audio},
    {"General_ChangeDisplay", change_display},
    {"General_GetCurrentDisplaymode", current_display_mode},
    {"General_VerifyDisplay", verify_display},
    {"General_SendAudioEvent", send_audio_event},
    {"General_ExecuteCLICommand", execute_command},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const NamedHandler> general_event_natives() { return kNatives; }

}  // namespace zvk_vrell::frontend
