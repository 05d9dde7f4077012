// A screen script added as a layer of a host, its menus and construct
// handlers run, its texts formatted, its first object measured and the
// screen drawn; then a few frames of pads, events and processing, with the
// pads' input words taken from the rest of the input.
#include <algorithm>
#include <memory>

#include "fuzz/input.hpp"
#include "testing/fe_scene.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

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
    const std::vector<zvk_formats::sts::SdxEntry> index = {{1, 0, 0, 0}, {2, 0, 0, 9}, {3, 0, 0, 9}};
    return zvk_vrell::text::Strings::create(index, std::move(table));
}

constexpr int kFrames = 4;
constexpr std::size_t kFrameBytes = 2 * 16 * 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [script, pads] = zvk_fuzz::split({data, size});
    zvk_vrell::vm::Vm vm;
    // Handlers that loop run into this limit on every call.
    vm.step_limit = 20000;
    auto host = zvk_vrell::frontend::FrontEnd::create();
    const auto loaded = vm.load("fuzz.vso", script);
    vm.link(host);
    auto layer = host.add_layer(vm, loaded ? *loaded : 0, script);
    if (!layer) return 0;
    host.strings = strings();
    auto assets = std::make_shared<AnyAssets>();
    host.assets = assets;
    (void)host.construct(vm, *layer);
    host.format_texts(vm.memory, *layer);
    const auto& roots = host.layers[*layer].roots;
    if (!roots.empty()) (void)host.measure(roots.front(), {0, 0, 0}, *assets);
    const std::vector<std::size_t> shown = {*layer};
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::size_t at = kFrameBytes * static_cast<std::size_t>(frame);
        for (std::size_t w = 0; w < 32; ++w) {
            const std::size_t b = at + 2 * w;
            host.pads.input[w / 16][w % 16] =
                b + 1 < pads.size() ? static_cast<std::uint16_t>(pads[b] | pads[b + 1] << 8) : 0;
        }
        host.step_controllers();
        if (!host.pump(vm)) host.events.clear();
        (void)host.run_wipe_callbacks(vm);
        (void)host.process(vm, *layer);
        std::vector<std::size_t> drawn;
        (void)host.draw_screen(shown, drawn, assets);
    }
    host.release_texts(*layer);
    return 0;
}
