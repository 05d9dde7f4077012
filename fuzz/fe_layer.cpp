// A screen script's layer data built into objects, and a few frames of
// every animated sprite's program; then the layer put into a host, its
// texts formatted, its first object measured and the screen drawn twice.
#include <memory>

#include "fuzz/input.hpp"
#include "testing/fe_scene.hpp"
#include "zvk_formats/vso.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/layer/layer.hpp"

namespace {

// Every image is as wide and high as the low bytes of its id say (0 too),
// every font the fixed one.
struct AnyAssets final : zvk_vrell::draw::Assets {
    zvk_testing::fe_scene::Font font_;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> texture(const zvk_vrell::draw::TexRef& tex) const override {
        const auto id = static_cast<std::uint32_t>(tex.id);
        if (id == 0xFFFFFFFF) return std::nullopt;
        return std::pair<std::uint16_t, std::uint16_t>(id & 0xFF, (id >> 8) & 0xFF);
    }
    const zvk_vrell::layout::Metrics* font(std::uint32_t) const override { return &font_; }
    void refresh_choices(const std::function<std::optional<std::uint32_t>(std::uint64_t, std::uint32_t)>&) override {}
};

zvk_vrell::text::Strings strings() {
    zvk_formats::sts::Sts table;
    table.entries = {{zvk_testing::fe_scene::units("TEXT\nTWO"), {}, 1}, {{0xB, 7, 0x41}, {}, 2}};
    const std::vector<zvk_formats::sts::SdxEntry> index = {{1, 0, 0, 0}, {2, 0, 0, 1}, {3, 0, 0, 9}};
    return zvk_vrell::text::Strings::create(index, std::move(table));
}

}  // namespace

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
    const auto roots = zvk_vrell::layer::build(list->objects, 0, std::nullopt, objects, layer_objects, store);
    // A program that never waits runs its whole cap in every call; a few
    // objects and frames are enough to reach every instruction.
    int animated = 0;
    for (auto& o : objects) {
        if (o.kind != zvk_vrell::layer::Kind::AnimatedSprite || o.program.empty()) continue;
        for (int frame = 0; frame < 4; ++frame) zvk_vrell::layer::animate(o);
        if (++animated == 8) break;
    }

    auto host = zvk_vrell::frontend::FrontEnd::create();
    host.objects = std::move(objects);
    zvk_vrell::layer::Layer layer;
    layer.objects = std::move(layer_objects);
    layer.roots = roots;
    host.layers.push_back(std::move(layer));
    host.strings = strings();
    auto assets = std::make_shared<AnyAssets>();
    host.assets = assets;
    zvk_vrell::memory::Memory memory;
    host.format_texts(memory, 0);
    if (!roots.empty()) (void)host.measure(roots.front(), {0, 0, 0}, *assets);
    const std::vector<std::size_t> shown = {0};
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<std::size_t> drawn;
        (void)host.draw_screen(shown, drawn, assets);
    }
    host.release_texts(0);
    return 0;
}
