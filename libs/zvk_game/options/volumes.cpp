/*
 * Picks volume events out of the scripts' event list and applies them to the player's levels.
 * `take` judges a batch as a whole, so the events of one request for the levels have to arrive in
 * the same call.
 */
#include "zvk_game/options/volumes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zvk_game::options {

namespace {

float taken(float level) { return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f; }

// Compares bits, so a NaN equals itself and does not count as a change, while 0.0 and -0.0 differ.
bool same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace

std::vector<VolumeEvent> volume_events(std::span<const zvk_vrell::frontend::EngineEvent> events) {
    std::vector<VolumeEvent> out;
    for (const auto& event : events)
        if (const auto* v = std::get_if<zvk_vrell::frontend::engine_event::AudioVolume>(&event))
            out.push_back({v->channel, v->volume});
    return out;
}

bool take(std::span<const VolumeEvent> changes, zvk_settings::Sound& volumes, zvk_vrell::frontend::FrontEnd& host,
          zvk_vrell::vm::Vm& vm) {
    const auto has = [&](std::uint8_t channel) {
        return std::any_of(changes.begin(), changes.end(), [&](const VolumeEvent& e) { return e.channel == channel; });
    };
    // The levels carried by such a batch are ignored, and so is its order.
    if (has(kSpeech) && has(kEffects) && has(kMusic)) {
        fe::write_levels(host, vm, volumes);
        return false;
    }
    // Compared with the end result, so 1 to 0.3 and back to 1 in one batch is no change.
    const zvk_settings::Sound before = volumes;
    for (const VolumeEvent& e : changes) {
        if (e.channel == kSpeech) volumes.speech = taken(e.level);
        else if (e.channel == kEffects) volumes.effects = taken(e.level);
        else if (e.channel == kMusic) volumes.music = taken(e.level);
    }
    return !same(before.speech, volumes.speech) || !same(before.effects, volumes.effects) ||
           !same(before.music, volumes.music);
}

}  // namespace zvk_game::options
