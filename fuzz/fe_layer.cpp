// A screen script's layer data built into objects, and a few frames of
// every animated sprite's program.
#include "fuzz/input.hpp"
#include "zvk_formats/vso.hpp"
#include "zvk_vrell/layer/layer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto object = zvk_formats::vso::Vso::parse({data, size});
    if (!object) return 0;
    auto list = object->layers();
    if (!list) return 0;
    std::vector<zvk_vrell::layer::Object> objects;
    std::vector<std::size_t> layer_objects;
    std::uint32_t next = 0x09000000;
    const zvk_vrell::layer::Store store = [&](std::span<const std::uint32_t> words) {
        const std::uint32_t at = next;
        next += static_cast<std::uint32_t>(4 * words.size());
        return at;
    };
    (void)zvk_vrell::layer::build(list->objects, 0, std::nullopt, objects, layer_objects, store);
    // A program that never waits runs its whole cap in every call; a few
    // objects and frames are enough to reach every instruction.
    int animated = 0;
    for (auto& o : objects) {
        if (o.kind != zvk_vrell::layer::Kind::AnimatedSprite || o.program.empty()) continue;
        for (int frame = 0; frame < 4; ++frame) zvk_vrell::layer::animate(o);
        if (++animated == 8) break;
    }
    return 0;
}
