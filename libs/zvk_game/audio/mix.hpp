#pragma once
// The mix table: fader name to gain, read once from the old game's mix
// script and shared by the director, the match sounds and the cutscene cues.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace zvk_game::audio {

// Names compare exactly, letter case included.
using Faders = std::map<std::string, float, std::less<>>;

inline constexpr std::string_view kMixScript = "root/audio/cli/mix.cli";

// The "Audio.Mixingdesk.FaderSetValue NAME VALUE" lines of the script; a
// later line for a name replaces an earlier one. Never fails: a line that
// does not count, or whose value is not a finite number, is skipped.
Faders read_mix(std::span<const std::uint8_t> bytes);

// The gain of a fader; an absent name counts 1.0.
float fader(const Faders& faders, std::string_view name);

// 1.0 for an empty table, else the product of the two faders.
float fader_gain(const Faders& faders, std::string_view name, std::string_view group);

}  // namespace zvk_game::audio
