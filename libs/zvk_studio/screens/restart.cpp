// Bringing the front end up from the game data, and up again at another
// node, with the author's tables, history and crops carried over.

#include <fmt/format.h>

#include "zvk_core/files.hpp"
#include "zvk_formats/name_hash.hpp"
#include "zvk_frontend/disc/fonts.hpp"
#include "zvk_frontend/names/names.hpp"
#include "zvk_game/fe/fonts.hpp"
#include "zvk_game/fe/textures.hpp"
#include "zvk_packs/stack.hpp"
#include "zvk_studio/screens/screens.hpp"

namespace zvk_studio::screens {

namespace layouts = zvk_frontend::layouts;

namespace {

// "boot", then every named flow node whose screen is listed, in flow order.
std::vector<std::string> node_list(const zvk_vrell::screens::Manager& manager) {
    std::vector<std::string> nodes{"boot"};
    for (const auto& node : manager.flow.nodes) {
        // A start is given by name, so a node without one has nothing to put in the list.
        if (!node.name) continue;
        // Nodes and screens are matched by hash; the name is just what is shown.
        const bool listed = std::any_of(manager.screens.begin(), manager.screens.end(),
                                        [&](const auto& screen) { return screen.hash == node.hash; });
        if (listed) nodes.push_back(*node.name);
    }
    return nodes;
}

std::unordered_map<std::uint32_t, std::string> layer_stems(const zvk_vrell::screens::Manager& manager) {
    std::unordered_map<std::uint32_t, std::string> names;
    for (const auto& screen : manager.screens)
        for (const auto& layer : screen.layers) {
            std::string stem = layouts::layer_stem(layer.script_file);
            // Taken while the stem is still whole, since the next line moves it away. Two layers
            // with the same hash leave the later stem.
            const std::uint32_t hash = zvk_formats::flow::name_hash(stem);
            names.insert_or_assign(hash, std::move(stem));
        }
    return names;
}

// A candidate that can't be read is passed over, and the first readable one wins. None readable,
// or an empty list, gives no value.
std::optional<std::vector<std::uint8_t>> first_exe(const std::vector<std::filesystem::path>& candidates) {
    for (const auto& path : candidates)
        if (auto bytes = zvk_core::read_file(path)) return std::move(*bytes);
    return std::nullopt;
}

}  // namespace

Screens Screens::create(const zvk_assets::vfs::Vfs& data, std::vector<std::filesystem::path> exes,
                        std::optional<std::filesystem::path> pack, std::optional<std::string> start) {
    Screens screens;
    // Kept as a pointer, so the data must outlive the result.
    screens.data = &data;
    screens.exes = std::move(exes);
    // Has to read `pack` before the next line moves it away.
    screens.lower = layouts::lower_packs(pack);
    screens.pack = std::move(pack);
    if (start) screens.start = std::move(*start);
    return screens;
}

void Screens::restart() {
    // Kept here, not dropped, until a run succeeds: a failed start must not
    // lose the unsaved work.
    if (session) {
        // With no session, `carried` is left as it is, so a second failure in a row still holds
        // the work set aside by the first.
        carried = session->take_tables();
        // Ends the old run before the new one starts; references into the old session are dead
        // from here on.
        session.reset();
    }

    // Checked after the tables are set aside, so that this return keeps them too.
    if (!data) {
        status = fmt::format("Could not start {}: no game data is open", start);
        return;
    }
    auto started = zvk_frontend::session::start_flow(*data, exes, start);
    if (!started) {
        status = fmt::format("Could not start {}: {}", start, started.error());
        return;
    }
    Session s;
    s.flow = std::move(*started);

    // Made in the first run that gets this far and shared by later ones, so the texture and font
    // packs are read just once.
    if (!disc) {
        // Must come before the disc is made, which takes the flow's resources and leaves them
        // empty.
        const zvk_frontend::disc::FontFiles font_files = zvk_frontend::disc::font_files(*data, s.flow.resources);
        std::optional<zvk_assets::remaster::Remastered> textures =
            zvk_game::fe::textures_from(zvk_packs::current().texture_lists(), data);
        const std::optional<zvk_text::FontList> fonts = zvk_game::fe::pack_fonts();
        disc = zvk_frontend::disc::Disc::shared(*data, std::exchange(s.flow.resources, {}), font_files,
                                                std::move(textures), fonts ? &*fonts : nullptr);
    }
    s.disc = disc;
    s.flow.host.assets = disc;

    // Reached only after a good start: a failed one leaves the former list to pick from.
    nodes = node_list(s.flow.manager);
    s.layer_names = layer_stems(s.flow.manager);

    s.layouts = layouts::Layouts::create(pack);
    s.layouts.with_lower(lower);
    // The working copy. Saving compares it with `layouts.crops` to tell whether the crops changed.
    s.crops = s.layouts.crops;

    // A missing executable is no error: the names are then looked up without it.
    const auto exe = first_exe(exes);
    s.object_names = zvk_frontend::names::object_names(
        s.flow.scripts, exe ? std::optional<std::span<const std::uint8_t>>(*exe) : std::nullopt);

    s.fit = stretched ? zvk_vrell::draw::Fit{} : zvk_vrell::draw::Fit::four_three(size[0], size[1]);

    // Carried tables replace what was just read from the files, history included. Otherwise all
    // three snapshots start equal, so nothing is unsaved and the first commit finds no difference.
    if (carried) {
        s.put_tables(std::move(*carried));
        carried.reset();
    } else {
        for (const layouts::LayerLayout& layer : s.layouts.layers) s.current.insert_or_assign(layer.hash, layer);
        s.saved = s.current;
        s.base = s.current;
    }
    // Runs after either branch, because a carried add may not be in the files yet. An add's own
    // name replaces one found for the same id.
    for (const auto& [hash, layer] : s.current)
        for (const layouts::AddLayout& add : layer.adds) s.object_names.insert_or_assign(add.id(), add.name);

    // Must precede the tick, so that the first drawn frame already shows the edits.
    s.apply();
    s.tick(size[0], size[1]);
    status = "Started at " + start;
    // Set last, so a session is either absent or fully built, with one frame drawn.
    session = std::move(s);
}

}  // namespace zvk_studio::screens
