/*
 * Builds three executable seeds. Two come from the same small game description, once written
 * plainly and once with shared entry strings, and the third has a single section and none of the
 * game's tables.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/exe_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_exe() {
    namespace exe = zvk_testing::exe;
    // Slots 0 and 40 leave a gap between the sets, and the sets differ in their number of entries.
    const exe::Game game{.load_sets = {{.slot = 0, .name = "MenuTextures", .entries = {{"a", "b"}, {"c", "d"}}},
                                       {.slot = 40, .name = "Cards", .entries = {{"card.fsh", "frontend/cards"}}}},
                         .cards = exe::card_table()};
    std::vector<Seed> out;
    out.push_back(seed("game", exe::game_exe(game)));
    // Entry strings that would expand past the file's budget.
    out.push_back(seed("shared_strings", exe::write(exe::shared_strings_image(game, 400, 4000))));
    out.push_back(seed("sections_only", exe::write({.sections = {{.name = ".text", .virtual_address = 0x1000,
                                                                  .data = std::vector<std::uint8_t>(16, 0x90)}}})));
    return out;
}

}  // namespace zvk_fuzz
