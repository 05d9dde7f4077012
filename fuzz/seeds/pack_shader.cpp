/*
 * Gives two shader texts: the renderer's own stock text, which the seed follows when it changes,
 * and a short post pass.
 */
#include "fuzz/seeds/seeds.hpp"
#include "zvk_render/shader_text.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_pack_shader() {
    std::vector<Seed> out;
    out.push_back(seed_text("stock_material", zvk_render::remaster_main_wgsl));
    // PostIn, picture_at, param and world_at aren't defined in this text, so it can't compile
    // alone.
    out.push_back(seed_text("post", "@fragment\nfn fs_main(p: PostIn) -> @location(0) vec4<f32> {\n"
                                    "    return picture_at(p.uv) * param(0u) + vec4<f32>(world_at(p.uv), 0.0);\n}\n"));
    return out;
}

}  // namespace zvk_fuzz
