#pragma once
// The window shell's creator: the theme, then the studio's editors from the
// start-up settings, handed over as the application object.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/context.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_studio/app/mode.hpp"

namespace zvk_studio::startup {

// What the creator takes over whole; `vfs` lives until the program ends.
struct Start {
    const zvk_assets::vfs::Vfs* vfs = nullptr;
    std::optional<std::filesystem::path> scenes;
    std::string scene;
    std::optional<std::filesystem::path> pack;
    std::vector<std::filesystem::path> exe_candidates;
    std::optional<std::string> screen;
    std::optional<std::string> look;
    std::optional<std::filesystem::path> open;
    app::Mode mode = app::Mode::Hud;
    bool log_progress = false;  // ZVK_STUDIO_LOG is set
};

// The creator runs once; `start` is consumed by that run.
gui::Creator editors(Start start);

}  // namespace zvk_studio::startup
