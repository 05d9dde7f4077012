#pragma once
// The `screen` command: the whole front-end session run from a flow node,
// or booted from the flow's start with a press of Choose every 36 frames,
// for a number of frames with the pad words of ZVK_PADS, then drawn into a
// PNG file; the front end's speech can be recorded into a WAV file on the
// way. Everything it tells goes to standard error.

#include "zvk_assets/vfs.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::fe {

void screen(const Args& args, const zvk_assets::vfs::Vfs& vfs);

}  // namespace zvk_game::fe
