/*
 * Makes one library seed from two joined parts: a profile text, then a folder with a subfolder for
 * each pack.
 */
#include "fuzz/seeds/pack_files.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_pack_stack() {
    // missing.pack is listed here but no folder below supplies it.
    const std::string profile =
        zvk_testing::profile_ron({.packs = {{"top.pack", true}, {"base.pack", true}, {"off.pack", false},
                                            {"missing.pack", true}}});
    // top.pack requires other.pack, which is nowhere in the library, and conflicts with base.pack,
    // which is.
    auto packs = pack_files("top/", {.id = "top.pack", .requires_ = {"other.pack"}, .conflicts = {"base.pack"}});
    const auto base = pack_files("base/", {.id = "base.pack", .kind = "Gameplay", .engine = "99.0"});
    packs.insert(packs.end(), base.begin(), base.end());
    packs.push_back(text_file("off/pack.ron", zvk_testing::pack_ron({.id = "off.pack"})));
    // This is a second folder with the id top.pack, so an id doesn't settle which folder is meant.
    packs.push_back(text_file("twin/pack.ron", zvk_testing::pack_ron({.id = "top.pack"})));
    packs.push_back(text_file(".top.pack.installing/pack.ron", zvk_testing::pack_ron({.id = "top.pack"})));
    packs.push_back(text_file(".gone.pack.replaced/pack.ron", zvk_testing::pack_ron({.id = "gone.pack"})));
    std::vector<Seed> out;
    out.push_back(seed("library", join(bytes_of(profile), folder(packs))));
    return out;
}

}  // namespace zvk_fuzz
