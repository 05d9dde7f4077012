// Render-stage definitions: the blocks, then each block's stage and render
// values, the stage's texture transform sampled at a few times.
#include "fuzz/input.hpp"
#include "zvk_assets/groper.hpp"
#include "zvk_formats/text_defs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace td = zvk_formats::text_defs;
    auto parsed = td::parse(td::Kind::Gro, {data, size});
    if (!parsed) return 0;
    for (const td::GroStage& block : std::get<std::vector<td::GroStage>>(*parsed)) {
        (void)zvk_assets::groper::Render::of(block.groups);
        auto stage = zvk_assets::groper::Stage::of(block.groups);
        if (!stage) continue;
        for (float t : {0.0f, 0.25f, 1.0f, 1000.0f}) (void)stage->uv(t);
    }
    return 0;
}
