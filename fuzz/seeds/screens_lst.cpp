/*
 * Writes a list of two screens through the screens writer, and a bare eof text that holds no
 * screen.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/screens_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_screens_lst() {
    namespace screens = zvk_testing::screens;
    // The second screen has the odder forms: a name with a space, a lone @ as load set, an empty
    // layer field and an extra word.
    const std::vector<screens::Screen> list = {
        {.name = "MainMenu",
         .load_sets = {"MenuTextures", "@TeamSet"},
         .layers = {{"3", "Back", "menu_back.vso", "noreload"}, {"-1", "Front", "front.vso", "RELOAD"}}},
        {.name = "Options Screen", .load_sets = {"@"}, .layers = {{"2", "", "options.vso", "later"}}, .other_words = {"x"}},
    };
    std::vector<Seed> out;
    out.push_back(seed_text("two_screens", screens::write(list)));
    out.push_back(seed_text("eof", "eof\n"));
    return out;
}

}  // namespace zvk_fuzz
