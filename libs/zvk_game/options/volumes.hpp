#pragma once
// The sound levels that the front end's options screens read and change:
// volume events of the scripts taken into the player's levels, or, when a
// screen asks for all three at once, the levels written back into the
// scripts' data store.

#include <cstdint>
#include <span>
#include <vector>

#include "zvk_game/fe/start.hpp"
#include "zvk_settings/settings.hpp"
#include "zvk_vrell/frontend/engine_event.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_game::options {

// Channels of a volume event.
inline constexpr std::uint8_t kSpeech = 1, kEffects = 2, kMusic = 3;

// Data-store entries of the levels, each the raw bits of an f32.
inline constexpr std::uint32_t kSpeechEntry = fe::speech_level_entry, kEffectsEntry = fe::effects_level_entry,
                               kMusicEntry = fe::music_level_entry;

struct VolumeEvent {
    std::uint8_t channel = 0;
    float level = 0;
    bool operator==(const VolumeEvent&) const = default;
};

// The volume events among `events`, in order.
std::vector<VolumeEvent> volume_events(std::span<const zvk_vrell::frontend::EngineEvent> events);

// Changes holding channels 1, 2 and 3 ask for the current levels: they go
// into the data store (speech, effects, music), each clamped to 0..1 and 0
// when not a finite number, and nothing changes. Otherwise each change
// sets its channel's level, clamped to 0..1, with 1 for a value that is not
// finite. True when a level ends different.
bool take(std::span<const VolumeEvent> changes, zvk_settings::Sound& volumes, zvk_vrell::frontend::FrontEnd& host,
          zvk_vrell::vm::Vm& vm);

}  // namespace zvk_game::options
