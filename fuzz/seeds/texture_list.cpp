#include "fuzz/seeds/seeds.hpp"

namespace zvk_fuzz {

// The target reads each input whole, and cut in two with the second part as
// "other.txt" beside the first.
std::vector<Seed> seeds_texture_list() {
    const std::string top = "# replacements\r\nwood.png = root/Tex/Wood.fsh root\\tex\\bark.fsh\r\n\n"
                            "   sky/sky.png\t=\t./ROOT//sky.fsh   # the sky\ninclude other.txt\n";
    const std::string other = "a.png = a.fsh\nwood.png = root/tex/leaf.fsh\n";
    std::vector<Seed> out;
    out.push_back(seed("include", join(bytes_of(top), bytes_of(other))));
    out.push_back(seed_text("plain", other));
    return out;
}

}  // namespace zvk_fuzz
