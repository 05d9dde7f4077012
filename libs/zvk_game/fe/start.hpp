#pragma once
// How the game program starts a front-end session: the old executable
// found, the session placed at the node the command line names, and the
// player's sound levels put into the front end's data store.

#include "zvk_assets/vfs.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_settings/settings.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_game::fe {

inline constexpr std::uint32_t speech_level_entry = 0xC1A1827B;
inline constexpr std::uint32_t effects_level_entry = 0xB152B5C4;
inline constexpr std::uint32_t music_level_entry = 0x4D804136;

// The first word after the command is the start node (none or "boot": the
// flow's start); `--language` the language. The error is the session's,
// ready to show.
zvk_core::Result<zvk_frontend::session::Flow, std::string> start_flow(const Args& args, const zvk_assets::vfs::Vfs& vfs);

// Speech, effects and music, each clamped to 0..1 (not a number: 0), as
// the bits of the float; the master level is not written.
void write_levels(zvk_vrell::frontend::FrontEnd& host, zvk_vrell::vm::Vm& vm, const zvk_settings::Sound& levels);

}  // namespace zvk_game::fe
