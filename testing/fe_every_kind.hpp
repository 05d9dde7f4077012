#pragma once
// A front-end host holding a small built layer with an object of every
// kind, a running wipe with a watcher and a puppet, for the tests of the
// layer-object natives and their fuzz target. The layer data is assembly
// text that a script's own source takes in; `build` builds it the way a
// layer's construction does.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zvk_anim/test_clips.hpp"
#include "zvk_formats/vso.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_testing::every_kind {

// The objects by index: the menu's three items (B not selectable, C with a
// child), then one object of each further kind; `Other` is the sprite
// record built again as a second layer.
enum Index : std::size_t {
    Menu, ItemA, ItemB, ItemC, Grandchild, Sprite, Slider, Strip, Puppet, Particles, Model, Camera, Card, Pages,
    Other, Count
};

inline constexpr std::uint32_t kLayerKey = 0x1A7E4, kOtherKey = 0x2B8F5;
inline constexpr std::uint32_t kWipe = 0x77;        // registered
inline constexpr std::uint32_t kWatcherKey = 0x51;  // of the watcher on Sprite
inline constexpr std::uint32_t kUserTag = 7;        // Sprite has two entries of it, 2 words then 1

inline std::uint32_t handle(std::size_t index) { return zvk_vrell::layer::handle(index); }

// "_LayerData" in the data section.
inline std::string layer_source() {
    std::string s = ".data\n.global _LayerData\n";
    const auto words = [&](std::initializer_list<std::uint32_t> ws) {
        for (std::uint32_t w : ws) s += fmt::format(".word {:#x}\n", w);
    };
    const auto object = [&](const char* tag, std::size_t fields, std::uint32_t id, std::uint32_t flags) {
        s += fmt::format(".tag {}\n", tag);
        for (std::size_t k = 0; k < fields; ++k) s += ".word 0\n";
        words({id, flags});
    };
    object("BMNU", 1, 1, 0);
    object("TEXT", 4, 2, 0x10);
    words({1});
    object("TEXT", 4, 3, 0);
    words({1});
    object("TEXT", 4, 4, 0x10);
    object("SPRT", 10, 5, 0);
    words({1, 1, 1});
    // Sprite: two user-data entries of one tag.
    object("SPRT", 10, 6, 0);
    s += ".tag UDTA\n";
    words({2, kUserTag, 0xA1, 0xA2});
    s += ".tag UDTA\n";
    words({1, kUserTag, 0xB1});
    words({1});
    // Slider from 0.0 to 1.0 (16.16) over 5 positions.
    s += ".tag SLDR\n";
    words({0, 0x10000, 5, 0, 7, 0});
    words({1});
    // Strip: frame 3 then stop; at 2, frame 7 then stop.
    object("ASPT", 11, 8, 0);
    s += ".tag ASPD\n";
    words({0x01030000, 0, 0x01070000, 0});
    s += ".tag ASPd\n";
    words({1});
    object("PUPT", 5, 9, 0);
    words({1});
    object("PTCL", 0, 10, 0);
    words({1});
    object("MODL", 2, 11, 0);
    words({1});
    object("CMRA", 14, 12, 0);
    words({1});
    object("KHHC", 3, 13, 0);
    words({1});
    object("PMNU", 4, 14, 0);
    words({1, 0});
    return s;
}

inline zvk_vrell::puppet::PuppetSet puppet_set() {
    zvk_vrell::puppet::PuppetSet set;
    set.set = {zvk_anim::control::SetClip{"Wave", zvk_anim::fixture::data({}), 0, 5, 30}};
    set.pose = zvk_anim::fixture::flat_pose(2);
    return set;
}

// Builds the layer data of `bytes`, loaded as `script`, into the empty host
// as layer 0, and its sprite record again as layer 1. False when the bytes
// hold no such layer data.
inline bool build(zvk_vrell::frontend::FrontEnd& host, zvk_vrell::vm::Vm& vm, std::uint32_t script,
                  std::span<const std::uint8_t> bytes) {
    namespace layer = zvk_vrell::layer;
    auto v = zvk_formats::vso::Vso::parse(bytes);
    if (!v) return false;
    auto list = v->layers();
    if (!list || list->objects.size() < 2) return false;
    const layer::Store store = [&vm](std::span<const std::uint32_t> words) -> std::uint32_t {
        const auto at = vm.memory.alloc(static_cast<std::uint32_t>(4 * words.size() + 1));
        if (!at) return 0;
        for (std::size_t k = 0; k < words.size(); ++k)
            (void)vm.memory.write_u32(*at + static_cast<std::uint32_t>(4 * k), words[k]);
        return *at;
    };
    const std::span<const zvk_formats::vso::Layer> records = list->objects;
    for (std::size_t l = 0; l < 2; ++l) {
        host.layers.emplace_back();
        layer::Layer& into = host.layers.back();
        into.script = script;
        into.hash = l == 0 ? kLayerKey : kOtherKey;
        into.name = l == 0 ? "stage.vso" : "other.vso";
        into.roots = layer::build(l == 0 ? records : records.subspan(1, 1), l, std::nullopt, host.objects,
                                  into.objects, store);
        for (std::size_t k : into.objects) host.objects[k].layer_hash = into.hash;
    }
    if (host.objects.size() != Count) return false;
    auto wipe = zvk_vrell::wipe::WipeData::create(std::vector<std::uint8_t>{0, 0, 8, 0});
    if (!wipe) return false;
    host.wipes[kWipe] = std::make_shared<const zvk_vrell::wipe::WipeData>(std::move(*wipe));
    zvk_vrell::wipe::LayerWipe& w = host.layers[0].wipe;
    w.data = host.wipes[kWipe];
    w.frames = 10;
    w.frame = 3;
    w.callback = 0xC0FFEE;
    w.watchers.push_back({Sprite, kWatcherKey, 0.5f, 1, false});
    host.input_blocks.assign(host.layers.size(), false);
    host.add_puppet(Puppet, puppet_set());
    return true;
}

}  // namespace zvk_testing::every_kind
