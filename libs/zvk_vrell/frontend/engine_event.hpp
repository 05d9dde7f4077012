/*
 * Defines plain value types, one struct per kind of request, and joins them in the `EngineEvent`
 * variant, so that one list can hold requests of different shapes in the order they were made. The
 * type says what is asked and the fields, where there are some, give the details. Each struct has
 * a defaulted `==`, which the variant's own `==` needs, so whole events can be compared. The
 * structs stand in the same order as the variant's alternatives.
 */
#pragma once
// The front end's requests to the rest of the game: natives record them on
// the host's event list and the live game acts on them between frames.

#include <cstdint>
#include <string>
#include <variant>

namespace zvk_vrell::frontend {

namespace engine_event {

// The first alternative: a default-constructed `EngineEvent` holds this with `on` false, so there
// is no empty event to test for.
struct FrontendEntry {
    bool on = false;
    bool operator==(const FrontendEntry&) const = default;
};
struct FrontendVisible {
    bool visible = false;
    bool operator==(const FrontendVisible&) const = default;
};
// Without fields any two compare equal, so only their places in the list tell repeated requests
// apart.
struct LoadScreen {
    bool operator==(const LoadScreen&) const = default;
};
struct Paused {
    bool paused = false;
    bool operator==(const Paused&) const = default;
};
struct TimeoutEnable {
    std::uint32_t value = 0;
    bool operator==(const TimeoutEnable&) const = default;
};
struct ChangeLanguage {
    std::uint32_t language = 0;
    bool operator==(const ChangeLanguage&) const = default;
};
struct AudioVolume {
    std::uint8_t channel = 0;
    float volume = 0;
    bool operator==(const AudioVolume&) const = default;
};
struct ResultsSpeech {
    std::uint32_t a = 0, b = 0, c = 0;
    bool operator==(const ResultsSpeech&) const = default;
};
// Owns its string, so the request stays valid whatever becomes of the memory the name was read
// from.
struct PlayMovie {
    std::string name;
    std::uint32_t flag = 0;
    bool operator==(const PlayMovie&) const = default;
};
struct RefreshWavyFlags {
    bool operator==(const RefreshWavyFlags&) const = default;
};
struct ControlsPath {
    std::string path;
    bool operator==(const ControlsPath&) const = default;
};
struct ScreenFade {
    bool on = false;
    bool operator==(const ScreenFade&) const = default;
};
// The same three words as `ResultsSpeech`: only the variant index, 12 here and 7 there, tells them
// apart.
struct FrontendSpeech {
    std::uint32_t a = 0, b = 0, c = 0;
    bool operator==(const FrontendSpeech&) const = default;
};
struct CutSceneSpeech {
    std::uint32_t a = 0, b = 0;
    bool operator==(const CutSceneSpeech&) const = default;
};
struct PlayCutScene {
    std::uint32_t id = 0;
    bool operator==(const PlayCutScene&) const = default;
};
struct ChallengeSpeech {
    std::uint32_t a = 0, b = 0;
    bool operator==(const ChallengeSpeech&) const = default;
};
struct WideScreen {
    bool on = false;
    bool operator==(const WideScreen&) const = default;
};
struct InitMatch {
    bool flag = false;
    bool operator==(const InitMatch&) const = default;
};
struct DeInitMatch {
    bool operator==(const DeInitMatch&) const = default;
};
struct LoadSetRequest {
    std::uint32_t id = 0;
    bool operator==(const LoadSetRequest&) const = default;
};
// Differs from `LoadSetRequest` by type alone, so swapping the two in the variant would still
// compile but exchange indices 19 and 20.
struct UnloadSetRequest {
    std::uint32_t id = 0;
    bool operator==(const UnloadSetRequest&) const = default;
};
struct GameInitGameAudio {
    bool operator==(const GameInitGameAudio&) const = default;
};
// Index 22, the last: a new type goes after it, since one put earlier would shift the indices
// behind it.
struct ChangeDisplay {
    std::uint32_t mode = 0;
    bool operator==(const ChangeDisplay&) const = default;
};

}  // namespace engine_event

// Readers tell the variants apart by index, so their order is fixed.
using EngineEvent =
    std::variant<engine_event::FrontendEntry, engine_event::FrontendVisible, engine_event::LoadScreen,
                 engine_event::Paused, engine_event::TimeoutEnable, engine_event::ChangeLanguage,
                 engine_event::AudioVolume, engine_event::ResultsSpeech, engine_event::PlayMovie,
                 engine_event::RefreshWavyFlags, engine_event::ControlsPath, engine_event::ScreenFade,
                 engine_event::FrontendSpeech, engine_event::CutSceneSpeech, engine_event::PlayCutScene,
                 engine_event::ChallengeSpeech, engine_event::WideScreen, engine_event::InitMatch,
                 engine_event::DeInitMatch, engine_event::LoadSetRequest, engine_event::UnloadSetRequest,
                 engine_event::GameInitGameAudio, engine_event::ChangeDisplay>;

}  // namespace zvk_vrell::frontend
