#pragma once
// The shortcut keys of the modes, polled once a frame in one read of the
// frame's input: nothing while a widget wants the keyboard, but for the
// packs mode's Ctrl+S.

#include <optional>

namespace gui {
class Context;
}

namespace zvk_studio::app {

struct HudKeys {
    bool command = false;
    bool shift = false;
    bool z = false, y = false, s = false, d = false, m = false, f = false;
    bool del = false, escape = false;
    bool left = false, right = false, up = false, down = false;
};

struct ScreenKeys {
    bool command = false;
    bool shift = false;
    bool z = false, y = false, s = false, escape = false;
    bool left = false, right = false, up = false, down = false;
    bool plus = false, minus = false;
};

struct LookKeys {
    bool command = false;
    bool shift = false;
    bool z = false, y = false, s = false;
};

std::optional<HudKeys> hud_keys(const gui::Context& context);
std::optional<ScreenKeys> screen_keys(const gui::Context& context);
std::optional<LookKeys> look_keys(const gui::Context& context);
// The packs mode's Ctrl+S, whatever has the keyboard.
bool packs_save_key(const gui::Context& context);

}  // namespace zvk_studio::app
