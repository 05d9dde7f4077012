/*
 * Makes one seed from a real font, when its file can be read, and one from a short text.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/font_fixtures.hpp"
#include "zvk_core/files.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_gui_fonts() {
    std::vector<Seed> out;
    if (const auto bytes = zvk_core::read_file(zvk_testing::dejavu_sans())) out.push_back(seed("dejavu_sans.ttf", *bytes));
    out.push_back(seed_text("not_a_font", "OTTO\0\0\0\0"));
    return out;
}

}  // namespace zvk_fuzz
