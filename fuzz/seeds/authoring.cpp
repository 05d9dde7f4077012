/*
 * Gives three texture lists as text: one with comments, both slash styles, a CRLF line and an
 * include, one with repeated names, and one whose path climbs out of its folder.
 */
#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_authoring() {
    return text_seeds({
        {"list", "# The pack's textures\nstadium/Grass.png = stadium\\Grass.fsh STADIUM/grass2.fsh\n"
                 "sky.png = sky.fsh # the sky\r\ninclude more.txt\n"},
        {"shared", "a.png = x.fsh y.fsh\nb.png = y.fsh\na.png = z.fsh\n"},
        {"outside", "../../up.png = up.fsh\n"},
    });
}

}  // namespace zvk_fuzz
