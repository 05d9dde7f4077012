#pragma once
// The synthetic front end of `fe_front` running: built in the front-end
// session's order, driven frame by frame with pad words, its steps printed
// as the session prints them.

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "testing/fe_front.hpp"
#include "zvk_formats/flow.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_formats/screens.hpp"
#include "zvk_formats/sts.hpp"
#include "zvk_vrell/frontend/front_end.hpp"
#include "zvk_vrell/screens/manager.hpp"
#include "zvk_vrell/vm.hpp"

namespace zvk_testing::fe_run {

// Bit k of a pad word holds input word k of pad 0 down: 1 << 1 down,
// 1 << 4 accept, 1 << 7 back.
inline constexpr std::uint16_t kDown = 1 << 1, kAccept = 1 << 4, kBack = 1 << 7;

// One frame's pad word each: accept on Title; down twice and accept on
// Menu; back on Options, which returns to Title.
inline constexpr std::array<std::uint16_t, 21> kTour = {0, 0, kAccept, 0, 0, 0, 0, kDown, 0, kDown, 0,
                                                        kAccept, 0, 0, 0, 0, kBack, 0, 0, 0, 0};

// Every image 16 x 16 texels, no fonts: enough for sprites to draw.
struct BoxAssets final : zvk_vrell::draw::Assets {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> texture(const zvk_vrell::draw::TexRef&) const override {
        return std::pair<std::uint16_t, std::uint16_t>{16, 16};
    }
    const zvk_vrell::layout::Metrics* font(std::uint32_t) const override { return nullptr; }
    void refresh_choices(
        const std::function<std::optional<std::uint32_t>(std::uint64_t, std::uint32_t)>&) override {}
};

struct Running {
    zvk_vrell::vm::Vm vm;
    zvk_vrell::frontend::FrontEnd host = zvk_vrell::frontend::FrontEnd::create();
    zvk_vrell::screens::Manager manager;
    std::shared_ptr<BoxAssets> assets = std::make_shared<BoxAssets>();
    std::size_t seen = 0;  // steps printed so far
    bool flow_log = false;

    void pads(std::uint16_t word) {
        for (std::size_t k = 0; k < 16; ++k) host.pads.input[0][k] = (word >> k & 1) ? 1 : 0;
    }
    // One frame with pad 0 as `word` says, and its draw.
    zvk_vrell::draw::DrawList frame(std::uint16_t word = 0) {
        pads(word);
        manager.frame(host, vm);
        return manager.draw(host, vm, assets);
    }
    // The steps since the last call, as the session prints them.
    std::vector<std::string> printed() {
        std::vector<std::string> out;
        for (; seen < manager.steps.size(); ++seen)
            if (auto line = zvk_vrell::screens::print(manager.steps[seen], manager.flow, flow_log))
                out.push_back(std::move(*line));
        return out;
    }
    std::optional<std::uint32_t> datastore(std::string_view name) const {
        return host.datastore_u32(vm.memory, zvk_formats::flow::name_hash(name));
    }
};

// Nothing when a part does not read or a script does not load.
inline std::unique_ptr<Running> start(const fe_front::Front& f) {
    using namespace zvk_formats;
    auto r = std::make_unique<Running>();
    for (const std::string& name : f.load_sets) r->host.load_sets.push_back(flow::name_hash(name));
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> scripts;
    for (const auto& [name, bytes] : f.scripts) {
        auto index = r->vm.load(name, bytes);
        if (!index) return nullptr;
        scripts.emplace_back(*index, bytes);
    }
    r->host.assets = r->assets;
    r->vm.link(r->host);
    r->host.learn_names(r->vm);
    auto index = sts::Sdx::parse(f.index);
    auto table = sts::Sts::parse(f.table);
    if (!index || !table) return nullptr;
    r->host.strings = zvk_vrell::text::Strings::create(index->entries, std::move(*table));
    const std::uint32_t create[] = {0xFFFFFFFF};
    if (!r->vm.execute(r->host, 0, flow::name_hash("CreateDataStore"), create)) return nullptr;
    if (!r->vm.execute(r->host, 0, flow::name_hash("InitialiseDataStore"), {})) return nullptr;
    auto graph = flow::Flow::parse(f.flow);
    auto list = flow::parse_screens(f.screens);
    if (!graph || !list) return nullptr;
    const auto start = graph->node_by_name(f.start);
    if (!start) return nullptr;
    r->manager = zvk_vrell::screens::Manager::create(std::move(*graph), std::move(*list), r->vm, scripts);
    r->manager.start(*start);
    r->flow_log = std::getenv("ZVK_FLOW_LOG") != nullptr;
    return r;
}

// One line for a frame's draw list.
inline std::string summary(const zvk_vrell::draw::DrawList& d) {
    return fmt::format("draw: {} sprites, {} texts, {} models, {} puppets, {} sparks{}", d.sprites.size(),
                       d.texts.size(), d.models.size(), d.puppets.size(), d.sparks.size(),
                       d.camera ? ", camera" : "");
}

}  // namespace zvk_testing::fe_run
