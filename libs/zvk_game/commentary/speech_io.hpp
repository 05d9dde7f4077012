#pragma once
// What the match commentary and the front-end speech share: reading an
// event file, loading a commentator's banks, fetching a line's clips and
// speaking them on one mixer voice.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_audio/library.hpp"
#include "zvk_audio/shared_mixer.hpp"
#include "zvk_game/commentary/engine.hpp"

namespace zvk_game::commentary {

// None when the file is missing or broken ("{path}: {error}" is printed).
std::optional<std::vector<speech::Event>> events(const zvk_assets::vfs::Vfs& vfs, std::string_view path);

// The banks under "Audio/English/hdr/{code}" for each code in order; a file
// that is not a bank is skipped with "{path}: not a speech bank".
std::vector<Loaded> banks(const zvk_assets::vfs::Vfs& vfs, const zvk_audio::library::Library& library,
                          std::span<const std::string_view> codes, std::uint32_t seed);

// The line's clips that could be fetched, in order; `report` prints
// "speech: {}" for each one that could not.
std::vector<zvk_audio::mixer::Sound> fetch(const Engine& engine, const Line& line,
                                           const zvk_audio::library::Library& library,
                                           const zvk_assets::vfs::Vfs& vfs, bool report);

// "{event}: {label} {clip}, ..." ("?" for an unknown event).
std::string describe(const Engine& engine, const Line& line);

// Speaks the line; none when no clip could be fetched.
std::optional<zvk_audio::mixer::VoiceId> say(const Engine& engine, const Line& line,
                                             const zvk_audio::library::Library& library,
                                             const zvk_assets::vfs::Vfs& vfs, zvk_audio::SharedMixer& mixer,
                                             std::optional<std::string_view> log_tag, float gain);

}  // namespace zvk_game::commentary
