#pragma once
// The assembled model: one old model file (.fpm) turned into plain vertex
// lists, 32-bit triangle indices, materials with their texture looked up,
// per-mesh morph deltas and, for skinned models, the skeleton that fits them
// with every skinned vertex moved into model space.
//
// Threads: `load` keeps no state between calls and only reads the file
// system and texture index it is given; a `Model` is a plain value.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_assets/groper.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/fpm.hpp"
#include "zvk_formats/skl.hpp"

namespace zvk_assets::model {

using Vec3 = std::array<float, 3>;
using Skeleton = zvk_formats::skl::Skeleton;

struct Material {
    std::string name;  // texture name from the file
    std::optional<std::string> texture;  // its bank, through the texture index
    std::shared_ptr<const texture::Texture> image;  // embedded; never for old models
    // bits of the texture entry's flags word, copied for the renderer
    bool flag16 = false;
    bool flag17 = false;
    bool flag18 = false;
    bool flag19_clear = true;
    std::uint16_t mode = 0;
    // The flags above came from an old model's texture entry; only the old
    // model reader sets this: an imported material has none.
    bool old_flags = false;
    std::optional<groper::Render> render;
};

struct MorphDelta {
    std::uint32_t vertex = 0;
    Vec3 delta{};
    bool operator==(const MorphDelta&) const = default;
};

struct Mesh {
    std::vector<Vec3> positions;  // model space
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::uint32_t> indices;  // three per triangle
    std::optional<std::vector<Vec3>> normals;
    std::optional<std::vector<std::array<std::uint8_t, 4>>> colors;  // red, green, blue, alpha
    std::optional<std::vector<std::uint16_t>> joints;                 // skeleton bone per vertex
    std::size_t material = 0;
    std::size_t child = 0;  // 0 is the primary child
    std::map<std::uint16_t, std::vector<MorphDelta>> morphs;  // per channel, ascending vertex
    bool two_sided = false;
};

struct ModelSkeleton {
    std::string path;
    Skeleton skeleton;
};

struct Model {
    std::string name;  // the path as the caller passed it
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::optional<ModelSkeleton> skeleton;
    std::array<float, 16> transform{};

    // Minimum and maximum corner over every position; positions of a model
    // without a skeleton go through `transform` first.
    std::optional<std::pair<Vec3, Vec3>> bounds() const;
    // (index among the primary-child meshes, mesh) for those with morphs.
    std::vector<std::pair<std::size_t, const Mesh*>> morph_meshes() const;
    // Every channel used by any mesh, ascending.
    std::vector<std::uint16_t> morph_channels() const;
};

// One skinned draw as the skeleton choice sees it: still in bone space.
struct SkinnedDraw {
    std::vector<std::uint16_t> bones;  // per vertex, through the palette
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<double, 3>> normals;
    std::vector<std::array<std::uint16_t, 3>> triangles;  // corners name existing vertices
};

// Textures are looked up with the model's path as context.
vfs::Result<Model> load(const vfs::Vfs& vfs, const texture::TextureIndex& textures, std::string_view path);

// The skeletons to choose from for a model whose highest bone index is
// `highest_bone`, in the order they are tried.
vfs::Result<std::vector<ModelSkeleton>> skeleton_candidates(const vfs::Vfs& vfs, std::string_view model_path,
                                                            std::size_t highest_bone);

// Triangles across bones whose winding disagrees with their normals.
std::uint64_t fold_score(std::span<const SkinnedDraw> draws, const Skeleton& skeleton);
// Mean length of the edges that join two bones; 0 when there are none.
double seam_score(std::span<const SkinnedDraw> draws, const Skeleton& skeleton);

vfs::Result<ModelSkeleton> choose_skeleton(const vfs::Vfs& vfs, std::string_view model_path,
                                           std::span<const SkinnedDraw> draws, std::size_t highest_bone);

// The mesh of one draw, or none when its strip gives no triangle. Skinned
// vertices move into model space when `skeleton` is given and the draw has a
// palette. Its morph block spends from `morph_budget`, which the caller shares
// between the draws of one file. Errors carry `model_path`.
vfs::Result<std::optional<Mesh>> build_mesh(const zvk_formats::fpm::Fpm& fpm, const zvk_formats::fpm::Draw& draw,
                                            std::size_t child, const Skeleton* skeleton, std::string_view model_path,
                                            zvk_formats::util::Budget& morph_budget);

}  // namespace zvk_assets::model
