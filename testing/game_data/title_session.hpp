#pragma once
// The synthetic front end running at its title, for the painter's GPU
// tests and benchmarks: the front end and its packs written under a
// folder, the session a few frames in, disc assets with the fixture pack's
// vector fonts, and the title's draw list.

#include <filesystem>
#include <memory>
#include <string>

#include "zvk_assets/vfs.hpp"
#include "zvk_core/result.hpp"
#include "zvk_frontend/disc/disc.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_text/font_list.hpp"
#include "zvk_vrell/draw/list.hpp"

namespace zvk_testing::game_data {

struct TitleSession {
    zvk_assets::vfs::Vfs vfs;  // the disc assets point at it: the record stays where it is made
    zvk_frontend::session::Flow flow;
    zvk_text::FontList fonts;
    std::shared_ptr<zvk_frontend::disc::Disc> disc;
    zvk_vrell::draw::DrawList title;
};

zvk_core::Result<std::unique_ptr<TitleSession>, std::string> title_session(const std::filesystem::path& root);

}  // namespace zvk_testing::game_data
