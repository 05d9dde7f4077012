/*
 * Builds three edition lists: the text the launcher ships with, a hand-made one with comments and
 * both slash styles, and one whose exe line uses another word.
 */
#include <string>

#include "fuzz/seeds/seeds.hpp"
#include "zvk_launcher/setup/edition.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_edition_list() {
    // Parentheses give 64 letters; braces would make a string of two characters.
    const std::string digest(64, 'a');
    std::vector<Seed> out = text_seeds({{"shipped", zvk_launcher::setup::shipped_text()}});
    out.push_back(seed_text("rows", "# comment\r\nedition t Test disc\nexe unwrapped " + digest + "\nexe retail " +
                                        digest + "\n" + digest + " \\Audio\\English\\dat.dat\n" + digest +
                                        " locale/x.txt # note\n"));
    out.push_back(seed_text("bad", "edition t T\nexe other " + digest + "\n"));
    return out;
}

}  // namespace zvk_fuzz
