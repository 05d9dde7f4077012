/*
 * Gives the default settings and a changed set, both as to_text writes them.
 */
#include "fuzz/seeds/seeds.hpp"
#include "zvk_settings/settings.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_settings() {
    zvk_settings::Settings s;
    s.display = {1920, 1080, zvk_settings::WindowMode::Borderless, false};
    s.graphics = {zvk_settings::Look::Original, false, false};
    s.sound.music = 0.25f;
    // The literal is split to end the hex escape at a7; joined up, the a of ais would count as
    // another hex digit.
    s.language = "Fran\xc3\xa7" "ais";
    std::vector<Seed> out;
    out.push_back(seed_text("defaults", zvk_settings::Settings{}.to_text()));
    out.push_back(seed_text("changed", s.to_text()));
    return out;
}

}  // namespace zvk_fuzz
