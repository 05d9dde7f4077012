/*
 * Gives a filled shader list and an empty one, both as to_text writes them.
 */
#include "fuzz/seeds/seeds.hpp"
#include "zvk_packs/shader_list.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_shader_list() {
    zvk_packs::ShaderList list;
    // This path has capitals, and the post path below has a single backslash for its separator.
    list.materials.push_back({"Water/Ripple.wgsl", {"stadium/water*"}, {"pool?"}});
    list.post.push_back({"post\\grain.wgsl", {1, 2.5f, -0.5f}});
    std::vector<Seed> out;
    out.push_back(seed_text("list", list.to_text()));
    out.push_back(seed_text("empty", zvk_packs::ShaderList{}.to_text()));
    return out;
}

}  // namespace zvk_fuzz
