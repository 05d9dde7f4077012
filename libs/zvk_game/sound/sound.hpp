#pragma once
// The `sound` and `music` commands: one sound map event, bank sound or
// speech entry, or a music score from an event, to the device or a WAV file.

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::sound {

void sound(const Args& args, const zvk_assets::vfs::Vfs& vfs);
void music(const Args& args, const zvk_assets::vfs::Vfs& vfs);

// The longest `--out` render whose WAV data still fits its 32-bit sizes.
inline constexpr double kMaxFileSeconds = 24347.0;

}  // namespace zvk_game::sound
