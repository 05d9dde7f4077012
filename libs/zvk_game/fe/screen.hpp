#pragma once
// The `screen` command: the whole front-end session run from a flow node,
// or booted from the flow's start with a press of Choose every 36 frames,
// for a number of frames with the pad words of ZVK_PADS, then drawn into a
// PNG file; the front end's speech can be recorded into a WAV file on the
// way. Everything it tells goes to standard error.

#include <cstdint>
#include <string>
#include <vector>

#include "zvk_assets/vfs.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_game/program/args.hpp"

namespace zvk_game::fe {

void screen(const Args& args, const zvk_assets::vfs::Vfs& vfs);

// The flow node's name for the per-frame trace: "?" without one.
std::string traced_node(const zvk_frontend::session::Flow& flow, std::uint32_t node);

// The closing lines: "at {node} (state {state}), layers [...]" and, when
// the current screen is loaded, "load sets [...]" (each a load set's name,
// else the reference in hexadecimal), each with its line end.
std::vector<std::string> closing_lines(const zvk_frontend::session::Flow& flow);

}  // namespace zvk_game::fe
