// The session's edits of the layout table and the crops; each ends by
// laying the result over the running front end.

#include <algorithm>

#include "zvk_frontend/layouts/apply.hpp"
#include "zvk_studio/screens/labels.hpp"
#include "zvk_studio/screens/screens.hpp"

#include <fmt/format.h>

namespace zvk_studio::screens {

namespace layouts = zvk_frontend::layouts;

// Hands the host copies of all layers together with the crops. Changes to `current` or `crops`
// reach the running front end only through here, and without a disc nothing is laid over it.
void Session::apply() {
    std::vector<layouts::LayerLayout> layers;
    layers.reserve(current.size());
    for (const auto& [hash, layer] : current) layers.push_back(layer);
    if (disc) layouts::apply_layers(layers, layouts.images_dir(), crops, flow.host, *disc);
}

// Finds or creates the entry for an object and returns it for writing. The caller sets the fields
// and then calls `apply`. The reference leads into `current`, so finish with it before asking for
// another object or replacing the table.
layouts::ObjectLayout& Session::object_mut(std::uint32_t layer, std::uint32_t id) {
    auto [at, made] = current.try_emplace(layer);
    // A new layer entry needs its name and hash at once: the changes list sorts by the one and
    // builds its selections from the other.
    if (made) {
        at->second.layer = layer_name(layer);
        at->second.hash = layer;
    }
    layouts::ObjectLayout& object = at->second.object_mut(id);
    // The note is the readable label of the first row with this id in an active layer of this
    // hash. It is filled only while empty, so an existing note stays. If no such row exists it
    // remains empty and the changes list shows the id instead.
    if (object.note.empty()) {
        const auto& host = flow.host;
        for (std::size_t row = 0; row < host.objects.size(); ++row) {
            const auto& o = host.objects[row];
            // The layer index is checked before it is used on the next line.
            if (o.id != id || o.layer >= host.layers.size()) continue;
            const auto& l = host.layers[o.layer];
            if (!l.active || l.hash != layer) continue;
            object.note = label(row);
            break;
        }
    }
    return object;
}

// Reads without creating: an object not in the table comes back as a default layout carrying its
// id, so looking at it cannot make the session dirty.
layouts::ObjectLayout Session::change(std::uint32_t layer, std::uint32_t id) const {
    if (const auto at = current.find(layer); at != current.end())
        if (const layouts::ObjectLayout* object = at->second.object(id)) return *object;
    layouts::ObjectLayout empty;
    empty.id = id;
    return empty;
}

std::string Session::label(std::size_t row) const { return screens::label(flow.host, object_names, pictures, row); }

// A layer without a name is shown by its hash, as in "841dfdde".
std::string Session::layer_name(std::uint32_t layer) const {
    if (const auto named = layer_names.find(layer); named != layer_names.end()) return named->second;
    return fmt::format("{:08x}", layer);
}

// An added picture holds its image in its own record, so that is looked for first; other objects
// get it as a change.
void Session::set_image(std::uint32_t layer, std::uint32_t id, std::optional<std::string> image) {
    layouts::AddLayout* add = nullptr;
    if (auto at = current.find(layer); at != current.end())
        for (layouts::AddLayout& a : at->second.adds)
            if (a.id() == id) {
                add = &a;
                break;
            }
    if (add) {
        // An added picture cannot be without an image, so an empty `image` leaves it as it was.
        if (image) add->image = std::move(*image);
    } else {
        // Here an empty `image` clears the change, and the object shows its own picture again.
        object_mut(layer, id).image = std::move(image);
    }
    apply();
}

// Drops the added picture and also any changes kept under its id, which would otherwise stay
// behind without an object.
void Session::remove_add(std::uint32_t layer, std::uint32_t id) {
    if (auto at = current.find(layer); at != current.end()) {
        std::erase_if(at->second.adds, [id](const layouts::AddLayout& a) { return a.id() == id; });
        std::erase_if(at->second.objects, [id](const layouts::ObjectLayout& o) { return o.id == id; });
    }
    // The selection must not go on naming an object that is gone.
    if (selection == Selection{layer, id}) selection.reset();
    apply();
}

// Moves the crop to its new name and rewrites every reference in the table, so pictures that use
// it keep showing it. An unknown old name does nothing; a crop already under the new name is
// replaced.
void Session::rename_crop(const std::string& old_name, const std::string& new_name) {
    auto found = crops.find(old_name);
    if (found == crops.end()) return;
    zvk_frontend::crops::Crop crop = std::move(found->second);
    crops.erase(found);
    crops.insert_or_assign(new_name, std::move(crop));
    // Layouts refer to a crop by its spec, such as "crop:moon", not by the bare name.
    const std::string from = zvk_frontend::crops::spec(old_name), to = zvk_frontend::crops::spec(new_name);
    for (auto& [hash, layer] : current) {
        for (layouts::ObjectLayout& o : layer.objects)
            if (o.image == from) o.image = to;
        for (layouts::AddLayout& a : layer.adds)
            if (a.image == from) a.image = to;
    }
    apply();
}

// Counts changed objects and added pictures alike. The name is turned into its spec first, as that
// is what the records hold; an object without an image change never matches.
std::size_t Session::crop_users(const std::string& name) const {
    const std::string reference = zvk_frontend::crops::spec(name);
    std::size_t users = 0;
    for (const auto& [hash, layer] : current) {
        users += static_cast<std::size_t>(std::count_if(layer.objects.begin(), layer.objects.end(),
                                                        [&](const auto& o) { return o.image == reference; }));
        users += static_cast<std::size_t>(std::count_if(layer.adds.begin(), layer.adds.end(),
                                                        [&](const auto& a) { return a.image == reference; }));
    }
    return users;
}

Snapshot Session::tidied() const { return screens::tidied(current); }

std::string Session::place() const { return layouts.save_to ? layouts.save_to->string() : "Not saved"; }

// Compares `table` with `applied`, the adjustments already in the host.
std::optional<zvk_vrell::draw::F2> Session::shift(const AdjustTable& table, std::size_t row) const {
    return screens::shift(flow.host, applied, table, row);
}

}  // namespace zvk_studio::screens
