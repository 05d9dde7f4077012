// The modes' keyboard shortcuts: all keys of a mode read in one poll, then
// the actions in a fixed order, so that two keys of one frame both count.

#include <utility>

#include "zvk_studio/app/editor.hpp"
#include "zvk_studio/app/keys.hpp"

namespace zvk_studio::app {

// An empty result means there is nothing to act on this frame. The steps run from top to bottom,
// so a delete pressed together with undo acts on the scene after the undo.
void Editor::shortcuts(gui::Context& context) {
    const auto keys = hud_keys(context);
    if (!keys)
        return;
    const HudKeys& k = *keys;
    if (k.command) {
        // Shift splits one key in two: Z alone undoes, Shift+Z redoes, as does Y.
        if (k.z && !k.shift)
            undo();
        if ((k.z && k.shift) || k.y)
            redo();
        if (k.s)
            save();
        if (k.d)
            duplicate(false);
        if (k.m)
            duplicate(true);
    } else if (k.f) {
        view.fit();
    }
    if (k.del)
        remove();
    // Comes before the nudges, so an arrow key in the same frame finds the selection already
    // cleared.
    if (k.escape) {
        selection.reset();
        pick.reset();
    }
    const float step = k.shift ? 10.0f : 1.0f;
    if (k.left)
        nudge(-step, 0);
    if (k.right)
        nudge(step, 0);
    // Y grows downwards, so up is the negative step.
    if (k.up)
        nudge(0, -step);
    if (k.down)
        nudge(0, step);
}

void Editor::screen_shortcuts(gui::Context& context) {
    const auto keys = screen_keys(context);
    if (!keys)
        return;
    const ScreenKeys& k = *keys;
    // Minus uses the reciprocal, so plus and then minus returns to the starting size: 1.1 times
    // 1/1.1 is 1. If both are down, plus wins.
    const float factor = k.shift ? 1.1f : 1.01f;
    if (k.plus)
        screens.rescale(factor);
    else if (k.minus)
        screens.rescale(1.0f / factor);
    if (k.command) {
        if (k.z && !k.shift)
            screens.undo();
        if ((k.z && k.shift) || k.y)
            screens.redo();
        // Saving needs an open session; its result becomes the status text.
        if (k.s && screens.session)
            screens.status = screens.session->save();
    }
    if (k.escape && screens.session)
        screens.session->selection.reset();
    const float step = k.shift ? 10.0f : 1.0f;
    if (k.left)
        screens.nudge({-step, 0});
    if (k.right)
        screens.nudge({step, 0});
    if (k.up)
        screens.nudge({0, -step});
    if (k.down)
        screens.nudge({0, step});
}

void Editor::look_shortcuts(gui::Context& context) {
    const auto keys = look_keys(context);
    // All shortcuts of this mode need the command key, so a frame without it ends here.
    if (!keys || !keys->command)
        return;
    const LookKeys& k = *keys;
    if (k.z && !k.shift)
        looks.undo_step();
    if ((k.z && k.shift) || k.y)
        looks.redo_step();
    if (k.s)
        looks.save();
}

}  // namespace zvk_studio::app
