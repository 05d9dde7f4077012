/*
 * Hands lists of names to the named_script writer to make two seeds, one with a third argument and
 * one without.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/named_script.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_object_names() {
    using zvk_testing::vso::named_script;
    std::vector<Seed> out;
    // btn stands in both lists, and Slot_07 meets its bare beginning, Slot.
    out.push_back(seed("phases.vso", named_script({"Title_Bar", "Slot_07", "MainMenu", "Main_Menu", "btn"},
                                                  {"Title_Bar_Text", "Slot", "Main", "btn"})));
    out.push_back(seed("plain.vso", named_script({"Start"}, {"Start_Game"}, "Start")));
    return out;
}

}  // namespace zvk_fuzz
