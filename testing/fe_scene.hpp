#pragma once
// Front-end objects placed straight into a host, with textures and one font
// that answer from a table, for the drawing tests, the benchmark and the
// fuzz target.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/layout.hpp"

namespace zvk_testing::fe_scene {

// Every code 10 wide, lines 12 high.
struct Font final : zvk_vrell::layout::Metrics {
    std::int32_t advance(std::uint16_t) const override { return 10; }
    std::int32_t kern(std::uint16_t, std::uint16_t) const override { return 0; }
    std::int32_t line_height() const override { return 12; }
};

inline constexpr std::uint32_t kFont = 1;

// Textures by image id; font kFont only.
struct Assets final : zvk_vrell::draw::Assets {
    std::map<std::int32_t, std::pair<std::uint16_t, std::uint16_t>> sizes;
    Font font_;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> texture(const zvk_vrell::draw::TexRef& tex) const override {
        const auto it = sizes.find(tex.id);
        if (it == sizes.end()) return std::nullopt;
        return it->second;
    }
    const zvk_vrell::layout::Metrics* font(std::uint32_t id) const override { return id == kFont ? &font_ : nullptr; }
    void refresh_choices(const std::function<std::optional<std::uint32_t>(std::uint64_t, std::uint32_t)>&) override {}
};

inline std::vector<std::uint16_t> units(std::string_view s) { return {s.begin(), s.end()}; }

struct Scene {
    zvk_vrell::frontend::FrontEnd host = zvk_vrell::frontend::FrontEnd::create();
    std::shared_ptr<Assets> assets = std::make_shared<Assets>();

    std::size_t layer(std::uint32_t hash = 0x1A7E4) {
        zvk_vrell::layer::Layer l;
        l.hash = hash;
        host.layers.push_back(std::move(l));
        return host.layers.size() - 1;
    }
    // An object of `kind` under `parent` (else a top-level object of `layer`).
    std::size_t add(std::uint8_t kind, std::optional<std::size_t> parent = std::nullopt, std::size_t layer = 0,
                    std::uint32_t id = 0) {
        zvk_vrell::layer::Object o;
        o.kind = kind;
        o.id = id;
        o.layer = layer;
        o.layer_hash = host.layers[layer].hash;
        o.parent = parent;
        const std::size_t index = host.objects.size();
        host.objects.push_back(std::move(o));
        host.layers[layer].objects.push_back(index);
        if (parent) {
            host.objects[*parent].children.push_back(index);
        } else {
            host.layers[layer].roots.push_back(index);
        }
        return index;
    }
    zvk_vrell::layer::Object& at(std::size_t i) { return host.objects[i]; }
    // One frame of the given layers, as one screen.
    zvk_vrell::draw::DrawList draw(std::vector<std::size_t> layers = {0}) {
        std::vector<std::size_t> drawn;
        return host.draw_screen(layers, drawn, assets);
    }
};

}  // namespace zvk_testing::fe_scene
