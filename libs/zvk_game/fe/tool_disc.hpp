#pragma once
// The disc assets of a front-end tool: the command's replacement textures
// and font list over the session's resources, sized for the picture.

#include <memory>

#include "zvk_assets/frontend.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_game/program/args.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_game::fe {

// Made the host's drawing assets, told the drawing size of the picture's
// screen fit, with the host's screen offset set from the fit.
std::shared_ptr<zvk_frontend::disc::Disc> tool_disc(const Args& args, const zvk_assets::vfs::Vfs& vfs,
                                                    zvk_assets::frontend::Resources resources,
                                                    zvk_vrell::frontend::FrontEnd& host);

}  // namespace zvk_game::fe
