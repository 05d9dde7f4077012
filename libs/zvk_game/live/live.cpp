/*
 * Sets up Live from the parts it is given, and names the numbered screenshots.
 */
#include "zvk_game/live/live.hpp"

#include <iostream>

#include <fmt/format.h>

namespace zvk_game::live {

Live::Live(zvk_frontend::session::Flow flow, std::shared_ptr<zvk_frontend::disc::Disc> disc,
           const zvk_assets::vfs::Vfs& vfs, gamepad::Gamepads pads, play::Now now)
    : flow(std::move(flow)),
      disc(std::move(disc)),
      vfs(vfs),
      pads(std::move(pads)),
      now(std::move(now)),
      err(&std::cerr) {
    // Reads the member clock, because the parameter of the same name has been moved from. Both
    // times start equal.
    started = last = this->now();
}

std::filesystem::path shot_path(const std::optional<std::filesystem::path>& out, std::uint32_t n) {
    if (!out) return fmt::format("frontend-{}.png", n);
    if (n == 0) return *out;
    // A path ending in a slash has no stem: shots/ gives shots/frontend-1.png.
    const std::string stem = out->stem().empty() ? std::string("frontend") : out->stem().string();
    return out->parent_path() / fmt::format("{}-{}.png", stem, n);
}

}  // namespace zvk_game::live
