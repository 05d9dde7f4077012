/*
 * Writes the default settings and a changed set as look files, the changed set in its other text
 * form, and an override line.
 */
#include "fuzz/seeds/seeds.hpp"
#include "zvk_render/remaster/settings.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_look() {
    zvk_render::remaster::Settings s;
    s.sun = 2.0f;
    s.sun_tint = {1.0f, 0.9f, 0.8f};
    s.fog_density = 0.00005f;
    s.ao_samples = 7;
    std::vector<Seed> out;
    out.push_back(seed_text("defaults", zvk_render::remaster::Settings{}.to_look_file()));
    out.push_back(seed_text("changed", s.to_look_file()));
    out.push_back(seed_text("whole", s.to_text()));
    // Contains an empty item between two commas, a fractional ao_samples and an infinite fog.
    out.push_back(seed_text("override", "sun = 2,, sky = 0.5/0.4/0.3, ao_samples=7.9, view=ao, fog=inf"));
    return out;
}

}  // namespace zvk_fuzz
