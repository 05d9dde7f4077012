#pragma once
// Until the studio's own frame is built: an application object that holds
// the editors, draws the header's mode tabs, the mode's status line and
// one line for the mode, and polls the modes' shortcut keys.

#include <filesystem>
#include <optional>
#include <string>

#include "gui/context.hpp"
#include "zvk_studio/app/mode.hpp"
#include "zvk_studio/looks/looks.hpp"
#include "zvk_studio/packs/pack_editor.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::startup {

class StandInApp final : public gui::App {
public:
    StandInApp(const zvk_assets::vfs::Vfs& vfs, std::optional<std::filesystem::path> scenes, std::string scene,
               screens::Screens screens, looks::Looks looks, app::Mode mode);

    void frame(gui::Context& context) override;

    app::Mode mode = app::Mode::Hud;
    std::optional<std::filesystem::path> scenes;
    std::string scene;
    screens::Screens screens;
    looks::Looks looks;
    packs::PackEditor packs;
    std::string status;  // the HUD mode's
};

// The header's tab text of a mode.
const char* tab_text(app::Mode mode);

}  // namespace zvk_studio::startup
