#pragma once
// The end of the front-end tools: one draw list drawn headless into a PNG
// file, and the draw list told line by line for people who check what a
// screen draws. Everything goes to standard error.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "zvk_core/result.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_game/fe/flag_store.hpp"
#include "zvk_settings/settings.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_game::fe {

// The counts, the camera, then the picture painted on a GPU without a
// window and written to `out`. The error is no GPU, a size the GPU cannot
// draw, a failed read-back or write.
[[nodiscard]] zvk_core::Result<void, std::string> render(const zvk_vrell::draw::DrawList& list, const zvk_vrell::frontend::FrontEnd& front,
            zvk_frontend::disc::Disc& disc, std::uint32_t width, std::uint32_t height,
            const std::filesystem::path& out, double time, FlagStore flags, zvk_settings::Look look);

// Every sprite, text run, model, puppet, the 3-D view and every emitter.
// With `chain`, each text run's objects up through its parents too.
void print_list(const zvk_vrell::draw::DrawList& list, const zvk_vrell::frontend::FrontEnd& front,
                const zvk_frontend::disc::Disc& disc);
void print_list(const zvk_vrell::draw::DrawList& list, const zvk_vrell::frontend::FrontEnd& front,
                const zvk_frontend::disc::Disc& disc, bool chain, std::ostream& log);

}  // namespace zvk_game::fe
