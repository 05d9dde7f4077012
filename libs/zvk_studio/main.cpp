/*
 * Starts the studio in steps that each build on the one before. A first scan of the command line
 * picks the pack stack, the full parse works from that stack's defaults, and the game data opens
 * with the overlay folders on top. What the editors need is gathered in one Start and handed to
 * the window loop, which runs until the program ends.
 */
#include "zvk_studio/main.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "gui/shell.hpp"
#include "zvk_frontend/session/flow.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_studio/startup/editors.hpp"
#include "zvk_studio/startup/game_data.hpp"
#include "zvk_studio/startup/settings.hpp"
#include "zvk_style/logo.hpp"

namespace zvk_studio {

int main(int argc, char** argv) {
    // Drops the program's name; with an argc of 0 there is none to skip.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The stack comes first, so that its own messages come before any
    // complaint about the command line.
    const startup::PreScan scan = startup::prescan(args);
    const zvk_packs::Stack& stack = zvk_packs::init(scan.profile, scan.no_packs);

    auto parsed = startup::parse(args, startup::defaults(stack));
    // The parse can end the program by itself, with its text for both streams and the status to
    // return.
    if (auto* exit = std::get_if<startup::Exit>(&parsed)) {
        std::fputs(exit->out.c_str(), stdout);
        std::fputs(exit->err.c_str(), stderr);
        return exit->status;
    }
    startup::Settings settings = std::move(std::get<startup::Settings>(parsed));

    const std::vector<std::filesystem::path> overlays = startup::overlay_folders(stack, settings.mods);
    // Lent to every editor and never dropped before the program ends.
    auto vfs = startup::open_game_data(settings.data, overlays);
    if (!vfs) {
        std::fputs(fmt::format("{}\n", vfs.error()).c_str(), stderr);
        return 1;
    }

    startup::Start start;
    // A pointer to a local of this function, which outlives the window loop below.
    start.vfs = &*vfs;
    // This and start_mode() read the settings before the moves below empty some of their fields.
    start.exe_candidates = zvk_frontend::session::exe_candidates(settings.exe, settings.data);
    start.mode = settings.start_mode();
    start.scenes = std::move(settings.scenes);
    start.scene = std::move(settings.scene);
    start.pack = std::move(settings.pack);
    start.screen = std::move(settings.screen);
    start.look = std::move(settings.look);
    start.open = std::move(settings.open);
    // Being set is enough, even to an empty value.
    start.log_progress = std::getenv("ZVK_STUDIO_LOG") != nullptr;

    gui::WindowOptions options;
    options.title = "ZVK Studio";
    options.app_name = "ZVK Studio";
    options.inner_size = {1600, 960};
    // With no icon the window simply opens without one.
    if (auto icon = zvk_style::icon()) options.icon = gui::Icon{icon->width, icon->height, std::move(icon->pixels)};
    auto ran = gui::run(options, startup::editors(std::move(start)));
    if (!ran) {
        std::fputs(fmt::format("zvk-studio: {}\n", ran.error()).c_str(), stderr);
        return 1;
    }
    return 0;
}

}  // namespace zvk_studio
