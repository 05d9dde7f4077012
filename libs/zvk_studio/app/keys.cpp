/*
 * Turns a frame's input into one plain record of flags per mode, or into no record at all when the
 * keystrokes belong to a widget. The records only report what is held or pressed; acting on them
 * is left to the caller.
 */
#include "zvk_studio/app/keys.hpp"

#include "gui/context.hpp"

namespace zvk_studio::app {

using gui::Key;

std::optional<HudKeys> hud_keys(const gui::Context& context) {
    if (context.wants_keyboard()) return std::nullopt;
    const gui::Input& input = context.input();
    const auto pressed = [&input](Key key) { return input.key_pressed(key); };
    // Filled by position, and every field is a bool, so a different order here and in keys.hpp
    // would compile and quietly swap keys.
    return HudKeys{input.modifiers.command, input.modifiers.shift, pressed(Key::Z), pressed(Key::Y), pressed(Key::S),
                   pressed(Key::D), pressed(Key::M), pressed(Key::F), pressed(Key::Delete), pressed(Key::Escape),
                   pressed(Key::Left), pressed(Key::Right), pressed(Key::Up), pressed(Key::Down)};
}

std::optional<ScreenKeys> screen_keys(const gui::Context& context) {
    if (context.wants_keyboard()) return std::nullopt;
    const gui::Input& input = context.input();
    const auto pressed = [&input](Key key) { return input.key_pressed(key); };
    return ScreenKeys{input.modifiers.command, input.modifiers.shift, pressed(Key::Z), pressed(Key::Y),
                      pressed(Key::S), pressed(Key::Escape), pressed(Key::Left), pressed(Key::Right),
                      pressed(Key::Up), pressed(Key::Down), pressed(Key::Plus), pressed(Key::Minus)};
}

std::optional<LookKeys> look_keys(const gui::Context& context) {
    if (context.wants_keyboard()) return std::nullopt;
    const gui::Input& input = context.input();
    return LookKeys{input.modifiers.command, input.modifiers.shift, input.key_pressed(Key::Z),
                    input.key_pressed(Key::Y), input.key_pressed(Key::S)};
}

// Does not ask wants_keyboard(), so it needs no optional. Shift is not looked at: Ctrl+Shift+S
// counts too.
bool packs_save_key(const gui::Context& context) {
    const gui::Input& input = context.input();
    return input.modifiers.command && input.key_pressed(Key::S);
}

}  // namespace zvk_studio::app
