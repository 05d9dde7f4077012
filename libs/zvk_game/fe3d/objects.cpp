/*
 * Turns the front end's draw list into posed GPU models, one per object key. `prepare` loads and
 * places the static models, then the puppets, lays the card picture, and only then collects the
 * pointers to draw. Models, clip rigs and the card lookup are cached in `Objects`, with failures
 * stored as empty entries so they are not tried again. Clip matrices reach a model's bones by
 * index, while morph values reach its face by bone name.
 */
#include "zvk_game/fe3d/objects.hpp"

#include <fmt/format.h>

#include "zvk_assets/anim.hpp"
#include "zvk_core/text.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_game/models/models.hpp"

namespace zvk_game::fe3d {

namespace {

// A puppet's first resource is its clip file, its second its model file.
std::uint32_t resource_of(const zvk_vrell::layer::Object& object, std::size_t i) {
    return i < object.data.size() ? object.data[i] : 0;
}

// Gives none when the file is absent, does not parse or has no skeleton. Nothing is logged for any
// of these.
std::optional<zvk_anim::Rig> read_rig(const zvk_assets::vfs::Vfs& vfs, const std::string& path) {
    auto bytes = vfs.read(path);
    if (!bytes) return std::nullopt;
    auto set = zvk_formats::fas::Fas::parse(*bytes);
    if (!set) return std::nullopt;
    auto skeleton = zvk_assets::anim::set_skeleton(vfs, path, *set);
    if (!skeleton) return std::nullopt;
    return zvk_anim::Rig(std::move(skeleton->second));
}

}  // namespace

Loaded* Objects::load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                      const zvk_assets::frontend::Resources& resources, const PackageTest& package_loaded,
                      std::uint64_t key, std::uint32_t script, std::uint32_t resource, std::ostream& log) {
    // Resolved on every call, before the cache, because one key can show another file later.
    const auto path = resources.path_in_script(script, resource, 0, package_loaded);
    if (!path) return nullptr;
    // Clip sets and texture banks share the resource kinds' ids; only models draw.
    if (!zvk_core::ascii_lower(*path).ends_with(".fpm")) return nullptr;
    if (const auto it = loaded.find(key); it != loaded.end()) {
        // An empty entry is an earlier failure and ends the call even if the path has changed
        // since.
        if (!it->second) return nullptr;
        // A different path falls through to a fresh load under the same key.
        if (it->second->path == *path) return &*it->second;
    }

    if (!index) index = zvk_assets::texture::TextureIndex::build(vfs);
    std::optional<Loaded>& entry = loaded[key];
    // The empty entry goes in before anything can fail, so both early returns below leave the key
    // marked as failed. It also drops the former model, so pointers to that one must not be used
    // after this.
    entry.reset();
    auto model = zvk_game::models::load(vfs, *index, *path);
    if (!model) {
        log << fmt::format("front-end model {}: {}\n", *path, model.error());
        return nullptr;
    }
    auto uploaded = renderer.upload_model(gpu, vfs, *model);
    if (!uploaded) {
        log << fmt::format("front-end model {}: {}\n", *path, uploaded.error());
        return nullptr;
    }
    std::optional<zvk_anim::Rig> rig;
    if (model->skeleton) rig.emplace(model->skeleton->skeleton);
    // `card_applied` starts empty, so the next `lay_cards` treats this model as out of date even
    // when no picture is wanted.
    entry = Loaded{*path, std::move(*uploaded), std::move(rig), zvk_game::face::Face::create(*model), std::nullopt};
    return &*entry;
}

const zvk_anim::Rig* Objects::rig(const zvk_assets::vfs::Vfs& vfs, const std::string& path) {
    auto it = rigs.find(path);
    // A failed read is stored as well, so each path is read once.
    if (it == rigs.end()) it = rigs.emplace(path, read_rig(vfs, path)).first;
    return it->second ? &*it->second : nullptr;
}

std::vector<Channel> channels_of(const zvk_anim::Rig& rig, std::span<const std::vector<float>> values) {
    std::vector<Channel> out;
    const std::size_t n = std::min(rig.bones.size(), values.size());
    // The index is shared by both lists, so an empty value list skips its bone without shifting
    // the later ones.
    for (std::size_t i = 0; i < n; ++i)
        if (!values[i].empty()) out.emplace_back(rig.bones[i].name, values[i]);
    return out;
}

std::vector<const zvk_render::GpuModel*> Objects::prepare(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                          const zvk_assets::vfs::Vfs& vfs,
                                                          const zvk_assets::frontend::Resources& resources,
                                                          const PackageTest& package_loaded,
                                                          const zvk_vrell::draw::DrawList& list,
                                                          const zvk_vrell::frontend::FrontEnd& fe, std::ostream& log) {
    std::vector<std::uint64_t> placed;
    const auto object_of = [&fe](std::uint64_t key) -> const zvk_vrell::layer::Object* {
        return key < fe.objects.size() ? &fe.objects[key] : nullptr;
    };

    for (const zvk_vrell::draw::Model& item : list.models) {
        const auto* object = object_of(item.object);
        if (!object) continue;
        Loaded* model =
            load(gpu, renderer, vfs, resources, package_loaded, item.object, object->layer_hash, item.resource, log);
        if (!model) continue;
        // With no bones and no channels, a model that has a rig is shown in its rest pose.
        place(gpu, renderer, *model, item.world(), {}, {});
        placed.push_back(item.object);
    }

    for (const zvk_vrell::draw::Puppet& puppet : list.puppets) {
        const auto* object = object_of(puppet.object);
        if (!object) continue;
        const auto [tag, root] = puppet.root();
        // A puppet without a root is skipped before loading, so it leaves no entry in `loaded`.
        if (tag == 0) continue;
        std::vector<zvk_anim::Matrix> bones;
        std::vector<Channel> channels;
        // Without a pose or a readable clip file, `bones` stays empty and the puppet is still
        // drawn, in its rest pose.
        if (puppet.pose) {
            const auto path = resources.path_in_script(object->layer_hash, resource_of(*object, 0), 0, package_loaded);
            if (const zvk_anim::Rig* r = path ? rig(vfs, *path) : nullptr) {
                channels = channels_of(*r, puppet.pose->morphs);
                bones = r->world_pose(r->pose_local(*puppet.pose));
            }
        }
        Loaded* model = load(gpu, renderer, vfs, resources, package_loaded, puppet.object, object->layer_hash,
                             resource_of(*object, 1), log);
        if (!model) continue;
        place(gpu, renderer, *model, root, bones, channels);
        placed.push_back(puppet.object);
    }

    // Runs after all loads, so a model loaded this frame has its picture before it is drawn.
    lay_cards(gpu, renderer, vfs, resources, fe.card_texture, log);

    std::vector<const zvk_render::GpuModel*> out;
    out.reserve(placed.size());
    // Looked up again by key because a later load of the same key may have replaced or failed the
    // entry, which would spoil a pointer taken earlier.
    for (std::uint64_t key : placed)
        if (const auto it = loaded.find(key); it != loaded.end() && it->second) out.push_back(&it->second->model);
    return out;
}

void Objects::lay_cards(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                        const zvk_assets::frontend::Resources& resources,
                        const std::optional<std::pair<std::string, std::string>>& request, std::ostream& log) {
    std::optional<std::string> picture;
    if (request) {
        // A lookup that found nothing is cached too, so its message comes once while the request
        // stays the same.
        if (!card || card->request != *request) {
            const auto& [package, name] = *request;
            auto found = resources.texture(vfs, package, name);
            if (!found) log << fmt::format("Skyhoop card texture {} of {}: not found\n", name, package);
            card = CardPicture{*request, std::move(found)};
        }
        picture = card->picture;
    }
    for (auto& item : loaded) {
        std::optional<Loaded>& entry = item.second;
        // The wrapped value is set even when `picture` is none, so it differs from the empty
        // `card_applied` of a model never laid.
        if (!entry || entry->card_applied == std::optional<std::optional<std::string>>(picture)) continue;
        auto swapped = renderer.set_material_texture(gpu, vfs, entry->model, "card_window", picture);
        if (!swapped) log << fmt::format("Skyhoop card texture: {}\n", swapped.error());
        // Recorded even when the swap failed, or the same error would be logged every frame.
        entry->card_applied = picture;
    }
}

}  // namespace zvk_game::fe3d
