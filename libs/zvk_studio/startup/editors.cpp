/*
 * Packs the start-up settings into a callable that the window shell runs once it has a context,
 * installing the theme first and then building the screens and looks editors and the application
 * object around them.
 */
#include "zvk_studio/startup/editors.hpp"

#include <memory>

#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/looks/looks.hpp"
#include "zvk_studio/screens/screens.hpp"
#include "zvk_style/root.hpp"
#include "zvk_style/theme.hpp"

namespace zvk_studio::startup {

gui::Creator editors(Start start) {
    // Copies of the callable share this one Start. The first run moves its contents out, so a
    // second would find moved-from settings.
    auto taken = std::make_shared<Start>(std::move(start));
    return [taken](gui::Context& context, const std::optional<gui::RenderState>& render_state) -> std::unique_ptr<gui::App> {
        Start s = std::move(*taken);
        zvk_style::install(context, zvk_style::find_root(), true);
        screens::Screens screens = screens::Screens::create(*s.vfs, std::move(s.exe_candidates), std::move(s.pack),
                                                            std::move(s.screen));
        // The exact painter draws with the shell's GPU, when there is one.
        if (render_state) screens.exact = exact::Exact::create(*render_state);
        looks::Looks looks = looks::Looks::create(*s.vfs, render_state, std::move(s.look));
        auto app = std::make_unique<app::EditorApp>(app::Editor::create(
            *s.vfs, std::move(s.scenes), std::move(s.scene), std::move(screens), std::move(looks), s.mode));
        app->editor.log_progress = s.log_progress;
        // Opened last, because the pack editor exists only once the application object does.
        if (s.open) app->editor.packs.open(*s.open);
        return app;
    };
}

}  // namespace zvk_studio::startup
