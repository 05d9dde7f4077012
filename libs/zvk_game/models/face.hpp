#pragma once
// Face morphs of one model: the meshes that carry numbered morphs, the
// skeleton's channels (the run of morph numbers of each bone), weights
// sampled from morph tracks, and the blended positions written to the
// uploaded model.
//
// Single-threaded: a face belongs to the owner of its uploaded model.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_assets/model.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_formats/skl.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/model.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_game::face {

struct Channel {
    std::string name;  // the bone's
    std::uint16_t first = 0;
    std::uint16_t count = 0;  // at most 255

    bool operator==(const Channel&) const = default;
};

// Indexed by morph number; a missing index weighs 0.
using Weights = std::vector<float>;

struct Face {
    std::vector<std::pair<std::size_t, zvk_assets::model::Mesh>> meshes;  // (mesh index, copy)
    std::vector<Channel> channels;
    bool rest = true;  // the uploaded model shows the rest positions

    // None without a skeleton or without a mesh that carries morphs.
    static std::optional<Face> create(const zvk_assets::model::Model& model);

    // The first channel of that name (ASCII case ignored) and an offset
    // below its count; none past 65535.
    std::optional<std::uint16_t> channel(std::string_view name, std::uint16_t offset) const;

    // The tracks sampled at `time`, in order; a later track for the same
    // morph number wins.
    Weights weights(std::span<const zvk_formats::fas::MorphTrack> tracks, const zvk_formats::skl::Skeleton& skeleton,
                    float time) const;

    // The positions of morph mesh `index` (of `meshes`) under the weights:
    // rebuilt from the rest copy every time; entries naming a vertex past
    // the mesh are skipped.
    std::vector<std::array<float, 3>> positions(std::size_t index, const Weights& weights) const;

    // Writes every morph mesh, or the rest positions once after morphs;
    // nothing while the face stays at rest. Gives the meshes written.
    std::size_t apply(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, zvk_render::GpuModel& model,
                      const Weights& weights);
};

}  // namespace zvk_game::face
