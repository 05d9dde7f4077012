/*
 * Draws a small application frame around one piece of state, the current mode. Each frame first
 * polls the shortcut keys for the HUD or screens mode, then draws the header, whose tabs can
 * change the mode, and then the status line and the central text for the mode that results. The
 * constructor takes over the screens and looks editors by move and creates the pack editor itself
 * from the file system.
 */
#include "zvk_studio/startup/stand_in_app.hpp"

#include <array>

#include <fmt/format.h>
#include <imgui.h>

#include "gui/layout.hpp"
#include "gui/panels.hpp"
#include "gui/widgets.hpp"
#include "zvk_studio/app/keys.hpp"
#include "zvk_style/tab.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::startup {
namespace {

struct Tab {
    app::Mode mode;
    const char* text;
    const char* hover;
};

// The entries have to stand in the order of the enum's values, because tab_text() uses a mode as
// an index into this array.
constexpr std::array<Tab, 4> tabs{{
    {app::Mode::Hud, "HUD scenes", "The match's and the challenges' HUD (zvk-hud scenes)"},
    {app::Mode::Screens, "Front-end screens", "The menus, run by their own scripts: move or hide their objects"},
    {app::Mode::Looks, "Stadium looks", "Each stadium's remastered lighting and colour grade, over a live match"},
    {app::Mode::Packs, "Resource packs", "Make or change a pack: its contents, models, shaders; build and play it"},
}};

}  // namespace

// There is no range check, so a new mode needs its own entry in `tabs` before it is passed here.
const char* tab_text(app::Mode mode) { return tabs[static_cast<std::size_t>(mode)].text; }

StandInApp::StandInApp(const zvk_assets::vfs::Vfs& vfs, std::optional<std::filesystem::path> scenes_dir,
                       std::string scene_name, screens::Screens screen_editor, looks::Looks look_editor, app::Mode start)
    : mode(start),
      scenes(std::move(scenes_dir)),
      scene(std::move(scene_name)),
      screens(std::move(screen_editor)),
      looks(std::move(look_editor)),
      packs(packs::PackEditor::create(vfs)) {}

void StandInApp::frame(gui::Context& context) {
    // The shortcuts' actions belong to the editors, which are not here yet.
    if (mode == app::Mode::Hud) (void)app::hud_keys(context);
    if (mode == app::Mode::Screens) (void)app::screen_keys(context);

    gui::top_panel(context, {"header", 40}, [&](gui::Rect) {
        gui::horizontal(context, [&] {
            zvk_style::heading(context, "ZVK Studio", 24);
            gui::before_item(context, 18);
            ImGui::Dummy(ImVec2(18, 0));
            for (const Tab& tab : tabs) {
                // The clicked tab takes effect at once, so the panels below already show the new
                // mode in this frame.
                if (zvk_style::tab(context, mode == tab.mode, tab.text, 17, tab.hover).clicked) mode = tab.mode;
            }
        });
    });
    // Starts with the HUD mode's line and panel name, which is why that case below only breaks.
    // The other modes point at their own editor's status, and a pointer avoids copying the string.
    const std::string* line = &status;
    const char* panel = "status";
    switch (mode) {
        case app::Mode::Hud: break;
        case app::Mode::Screens: line = &screens.status, panel = "screens status"; break;
        case app::Mode::Looks: line = &looks.status, panel = "looks status"; break;
        case app::Mode::Packs: line = &packs.status, panel = "packs status"; break;
    }
    gui::bottom_panel(context, {panel, 24}, [&](gui::Rect) { gui::label(context, *line); });
    gui::central_panel(context, {}, [&](gui::Rect) {
        gui::label(context, fmt::format("{}: not in this build yet", tab_text(mode)));
    });
}

}  // namespace zvk_studio::startup
