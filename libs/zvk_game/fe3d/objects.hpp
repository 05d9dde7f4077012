#pragma once
// The 3-D things the front end's screens place among their layers: static
// models and animated puppets (the card album's cards among them), turned
// into GPU models. Each frame `prepare` loads every listed object's model
// file once, poses it and gives the models to draw; the card album's
// picture is laid onto the models' "card_window" material when it changes.
//
// Objects are keyed by their index in the front end's object list, not by
// file: two objects showing one file have two GPU models. Failures are told
// once and never retried.
//
// Main thread: one `Objects` per painter.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zvk_anim/rig.hpp"
#include "zvk_assets/frontend.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_game/models/face.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"
#include "zvk_vrell/draw/list.hpp"
#include "zvk_vrell/frontend/front_end.hpp"

namespace zvk_game::fe3d {

// One object's uploaded model.
struct Loaded {
    std::string path;  // as the resources gave it
    zvk_render::GpuModel model;
    std::optional<zvk_anim::Rig> rig;  // the model's own skeleton, when it has bones
    std::optional<zvk_game::face::Face> face;
    // The card picture last laid onto "card_window": empty until the first
    // lay, then the picture or none (the material's own texture).
    std::optional<std::optional<std::string>> card_applied;
};

// A bone's morph-channel values, by the bone's name.
using Channel = std::pair<std::string, std::vector<float>>;

// The card album's picture request (package, name) and the texture file
// found for it.
struct CardPicture {
    std::pair<std::string, std::string> request;
    std::optional<std::string> picture;
};

// Whether a package's folder is loaded: the disc assets' test.
using PackageTest = zvk_assets::frontend::Accept;

struct Objects {
    std::optional<zvk_assets::texture::TextureIndex> index;          // built on the first model load
    std::unordered_map<std::uint64_t, std::optional<Loaded>> loaded;  // none: the model failed
    std::unordered_map<std::string, std::optional<zvk_anim::Rig>> rigs;  // by clip file; none: failed
    std::optional<CardPicture> card;

    // The models to draw this frame, in placement order: the list's models,
    // then its puppets. Problems go to `log`, one line each.
    std::vector<const zvk_render::GpuModel*> prepare(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer,
                                                     const zvk_assets::vfs::Vfs& vfs,
                                                     const zvk_assets::frontend::Resources& resources,
                                                     const PackageTest& package_loaded,
                                                     const zvk_vrell::draw::DrawList& list,
                                                     const zvk_vrell::frontend::FrontEnd& fe, std::ostream& log);

    // The model of object `key` from the script's resource `resource`: none
    // without a path, for a file that is not a model (nothing kept), and
    // for a model that failed (kept as failed).
    Loaded* load(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                 const zvk_assets::frontend::Resources& resources, const PackageTest& package_loaded,
                 std::uint64_t key, std::uint32_t script, std::uint32_t resource, std::ostream& log);

    // The rig of a puppet's clip file, read on first use.
    const zvk_anim::Rig* rig(const zvk_assets::vfs::Vfs& vfs, const std::string& path);

    // Lays the current card picture onto every model whose "card_window"
    // shows another.
    void lay_cards(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, const zvk_assets::vfs::Vfs& vfs,
                   const zvk_assets::frontend::Resources& resources,
                   const std::optional<std::pair<std::string, std::string>>& request, std::ostream& log);
};

// Writes the model's face morphs from the channels, then its transform
// (no rig) or its bone palette: bone i's world matrix when `bones` has it,
// else its rest matrix, skinned and carried by `root`.
void place(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, Loaded& loaded,
           const std::array<float, 16>& root, std::span<const zvk_anim::Matrix> bones,
           std::span<const Channel> channels);

// The skin matrices of the rig carried by `root`: bone i's world matrix
// from `bones` when it has one, else the bone's rest matrix.
std::vector<zvk_anim::Matrix> palette(const zvk_anim::Rig& rig, const std::array<float, 16>& root,
                                      std::span<const zvk_anim::Matrix> bones);

// The face's morph weights of the channels' values; a later channel
// overwrites an earlier one's morph.
zvk_game::face::Weights face_weights(const zvk_game::face::Face& face, std::span<const Channel> channels);

// The (bone name, values) of each skeleton bone paired with the morph
// values of the same place, as far as both go; empty value lists left out.
std::vector<Channel> channels_of(const zvk_anim::Rig& rig, std::span<const std::vector<float>> values);

}  // namespace zvk_game::fe3d
