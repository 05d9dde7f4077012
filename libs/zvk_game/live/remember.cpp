/*
 * Changes single values in the player's settings file: each function loads the settings, sets its
 * own fields and saves the whole again.
 */
#include "zvk_game/live/remember.hpp"

#include <fmt/format.h>

namespace zvk_game::live {

namespace {

// Loads afresh on each call, so that what was saved since the last one is kept. A failed save is
// printed and not returned.
template <typename Change>
void rewrite(Change change, std::ostream& err) {
    zvk_settings::Settings settings = zvk_settings::Settings::load();
    change(settings);
    if (auto saved = settings.save(); !saved) err << fmt::format("settings: {}\n", saved.error().text());
}

}  // namespace

void remember_display_size(std::uint32_t width, std::uint32_t height, std::ostream& err) {
    rewrite([&](zvk_settings::Settings& s) {
        s.display.width = width;
        s.display.height = height;
    }, err);
}

void remember_levels(const zvk_settings::Sound& levels, std::ostream& err) {
    rewrite([&](zvk_settings::Settings& s) {
        s.sound.music = levels.music;
        s.sound.effects = levels.effects;
        s.sound.speech = levels.speech;
    }, err);
}

}  // namespace zvk_game::live
