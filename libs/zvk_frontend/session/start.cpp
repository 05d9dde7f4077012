/*
 * Builds a playable front-end flow from the game's data and draws it. start_flow_in takes the
 * host, VM and scripts out of one loaded set, prepares the host, reads the flow graph and the
 * screen list, builds the resources by running scripts, and hands everything to the manager at the
 * chosen start node. A failure in loading, reading or parsing, or an unknown start node, ends it
 * with an error text, while an unknown language only prints a message. Flow::draw then asks the
 * manager for each picture.
 */
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "zvk_core/text.hpp"
#include "zvk_formats/flow.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_formats/screens.hpp"
#include "zvk_frontend/disc/packages.hpp"
#include "zvk_frontend/disc/wipes.hpp"
#include "zvk_frontend/session/flow.hpp"

namespace zvk_frontend::session {
namespace {

// "boot" in any case, and only those four letters, means the flow's start.
bool is_boot(std::string_view word) { return zvk_core::ascii_lower(word) == "boot"; }

// Follows indices read from the flow file: first root, its group, that group's first node. Each
// one is checked against its table, so an index past the end gives none instead of a read out of
// bounds.
std::optional<std::uint32_t> flow_start(const zvk_formats::flow::Flow& graph) {
    if (graph.roots.empty()) return std::nullopt;
    const std::uint32_t group = graph.roots.front();
    if (group >= graph.groups.size()) return std::nullopt;
    const std::uint32_t node = graph.groups[group].first_node;
    if (node >= graph.nodes.size()) return std::nullopt;
    return node;
}

// Nodes without a name are skipped, and when two names differ only in case the lower index wins.
std::optional<std::uint32_t> named_node(const zvk_formats::flow::Flow& graph, std::string_view word) {
    const std::string want = zvk_core::ascii_lower(word);
    for (std::uint32_t i = 0; i < graph.nodes.size(); ++i)
        if (graph.nodes[i].name && zvk_core::ascii_lower(*graph.nodes[i].name) == want) return i;
    return std::nullopt;
}

}  // namespace

zvk_core::Result<Flow, std::string> start_flow_in(const zvk_assets::vfs::Vfs& fs,
                                                   std::span<const std::filesystem::path> candidates,
                                                   std::optional<std::string_view> start,
                                                   std::optional<std::string_view> language) {
    using zvk_core::fail;
    namespace formats = zvk_formats;
    auto sets = loadset_table(candidates);
    auto loaded = load(fs, sets);
    if (!loaded) return fail(std::move(loaded.error()));

    Flow f;
    f.host = std::move((*loaded)->host);
    f.vm = std::move((*loaded)->vm);
    f.script_names = std::move((*loaded)->script_names);
    f.scripts = std::move((*loaded)->scripts);
    f.load_sets = std::move(sets);

    // Must come before the resources are built, because the runner below executes scripts against
    // this same host.
    if (language && !f.host.set_language(f.vm, formats::flow::name_hash(*language)))
        fmt::print(stderr, "{}: no such language in the game's data; US English instead\n", *language);
    f.host.card_table = card_numbers(candidates);
    // Only the variable's presence counts: even "0" or an empty value turns this on.
    f.host.render_to_texture = std::getenv("ZVK_RENDER_TO_TEXTURE") != nullptr;

    auto flow_bytes = fs.read("frontend/ScrnLst/game.flo");
    if (!flow_bytes) return fail(flow_bytes.error().text());
    auto graph = formats::flow::Flow::parse(*flow_bytes);
    if (!graph) return fail(graph.error().text());
    auto list_bytes = fs.read("frontend/ScrnLst/Screens.lst");
    if (!list_bytes) return fail(list_bytes.error().text());
    auto list = formats::flow::parse_screens(*list_bytes);
    if (!list) return fail(std::move(list.error()));

    {
        const auto packages = disc::packages(f.load_sets);
        // Runs on the flow's own VM and host, so whatever a script changes there stays. A script
        // error is reduced to "no value".
        auto runner = [&f](std::uint32_t script, std::uint32_t hash) -> std::optional<std::uint32_t> {
            auto r = f.vm.execute(f.host, script, hash, {});
            if (!r) return std::nullopt;
            return *r;
        };
        f.resources = zvk_assets::frontend::Resources::build_in(fs, f.scripts, runner, packages);
    }
    f.host.wipes = disc::wipe_files(fs, f.resources);
    f.host.puppet_source = puppet_sets(fs, f.resources);

    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> numbered;
    numbered.reserve(f.scripts.size());
    // Pairs each script with its index; the bytes are copied, so f.scripts stays whole.
    for (std::size_t i = 0; i < f.scripts.size(); ++i) numbered.emplace_back(i, f.scripts[i]);

    std::optional<std::uint32_t> node;
    f.booted = !start || is_boot(*start);
    // The node has to be found before the graph is moved into the manager below.
    node = f.booted ? flow_start(*graph) : named_node(*graph, *start);
    if (!node) return fail(fmt::format("no flow node {}", start ? *start : std::string_view("boot")));

    f.manager = zvk_vrell::screens::Manager::create(std::move(*graph), std::move(*list), f.vm, numbered);
    f.manager.start(*node);
    return f;
}

zvk_core::Result<Flow, std::string> start_flow(const zvk_assets::vfs::Vfs& fs,
                                                std::span<const std::filesystem::path> candidates,
                                                std::optional<std::string_view> start) {
    return start_flow_in(fs, candidates, start, std::nullopt);
}

zvk_vrell::draw::DrawList Flow::draw(std::shared_ptr<zvk_vrell::draw::Assets> assets) {
    // The manager draws even when its list is then dropped, and the card state is read after that
    // call.
    auto list = manager.draw(host, vm, std::move(assets));
    const auto& nodes = manager.flow.nodes;
    const bool card_check = manager.node < nodes.size() && nodes[manager.node].name == "PreFlow_TrcStartGame";
    if (card_check && !host.memory_card.waiting) return {};
    return list;
}

}  // namespace zvk_frontend::session
