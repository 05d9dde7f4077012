/*
 * Sets up the launcher's window and hands the shell a function that makes the app, then turns the
 * shell's result into the program's: a failure goes to `fail`, and a normal end gives 0.
 */
#include "zvk_launcher/app/window.hpp"

#include "gui/shell.hpp"
#include "zvk_launcher/launch/launch.hpp"
#include "zvk_launcher/main.hpp"
#include "zvk_packs/library.hpp"
#include "zvk_style/logo.hpp"

namespace zvk_launcher::app {

int open_window() {
    gui::WindowOptions options;
    options.title = "ZVK Remastered";
    options.inner_size = {1360, 860};
    options.min_size = gui::Vec2{1120, 720};
    options.decorated = false;
    // The pixels are moved out, as `icon` is not used again; without an icon the option keeps its
    // default.
    if (auto icon = zvk_style::icon()) options.icon = gui::Icon{icon->width, icon->height, std::move(icon->pixels)};
    const std::filesystem::path root = launch::resources_root();
    const std::optional<std::filesystem::path> library = zvk_packs::library_dir();
    // The captured paths are constants of this function, so the app receives copies and does not
    // depend on them later.
    const auto ran = gui::run(options, [&](gui::Context&, const std::optional<gui::RenderState>&) {
        return std::make_unique<LauncherApp>(root, library);
    });
    if (!ran) fail(ran.error());
    return 0;
}

}  // namespace zvk_launcher::app
