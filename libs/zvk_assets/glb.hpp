#pragma once
// Binary glTF: the container, typed accessors, embedded pictures, and the
// model, scenery and clip imports built on them.
//
// Threads: every function keeps no state between calls; a `Glb` is a plain
// value that may be read from several threads at once.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "zvk_assets/model.hpp"
#include "zvk_assets/texture.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_formats/skl.hpp"

namespace zvk_assets::glb {

using Json = nlohmann::json;
using Matrix = std::array<double, 16>;  // column-major, glTF element order

// RGBA, rows from the top, not premultiplied.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct Values {
    std::vector<double> values;  // element after element
    std::size_t components = 1;
};

struct Glb {
    std::vector<std::uint8_t> bin;
    Json json;
    std::string path;  // for messages and texture names

    vfs::Result<Values> accessor(std::size_t index) const;
    std::optional<Picture> embedded_image(const Json& material) const;
};

// Lenient navigation: a missing key, a bad index or a wrong type gives null.
const Json& at(const Json& value, std::string_view key);
const Json& at(const Json& value, std::size_t index);
// A JSON number held as a non-negative integer (3.0 is not one).
std::optional<std::uint64_t> unsigned_of(const Json& value);

vfs::Error bad(std::string_view path, std::string message);

vfs::Result<Glb> parse_glb(std::string_view path, std::span<const std::uint8_t> bytes);

// None for bytes that are neither PNG nor JPEG, do not decode, or declare
// more than 8192 pixels on a side.
std::optional<Picture> decode_image(std::span<const std::uint8_t> bytes);

// 1, 2 and 3 bytes per pixel to RGBA; incomplete trailing pixels are dropped.
std::vector<std::uint8_t> expand_grey(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> expand_grey_alpha(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> expand_rgb(std::span<const std::uint8_t> bytes);

// 2 x 2 box filter down to 1 x 1, level 0 first.
std::vector<std::vector<std::uint8_t>> mip_chain(std::uint32_t width, std::uint32_t height,
                                                 std::vector<std::uint8_t> pixels);

struct EmbeddedTexture {
    std::shared_ptr<const texture::Texture> texture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

std::optional<EmbeddedTexture> embedded_texture(const Glb& glb, const Json& material, std::string_view name);

struct EmbeddedPicture {
    std::string material;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const EmbeddedPicture&) const = default;
};

struct GlbReport {
    std::vector<std::string> untextured_materials;
    std::vector<EmbeddedPicture> embedded_pictures;
    std::vector<std::string> unmatched_joints;
    std::vector<std::string> unnamed_morph_targets;
    std::uint64_t blended_vertices = 0;
    std::uint64_t skinned_vertices = 0;
    std::uint64_t morph_targets = 0;
    // Point and line primitives, which a triangle renderer cannot draw, as
    // "mesh {} primitive {} mode {}".
    std::vector<std::string> dropped_primitives;
};

struct Import {
    model::Model model;
    GlbReport report;
};

std::optional<std::uint16_t> morph_channel(std::string_view name);

vfs::Result<Import> load(const vfs::Vfs& vfs, const texture::TextureIndex& textures, std::string_view path,
                         std::string_view skeleton, std::string_view model, bool embedded);

Matrix node_matrix(const Json& node);
vfs::Result<Import> load_scenery(std::string_view path);

struct GlbClip {
    std::string name;
    std::vector<zvk_formats::fas::Channel> rotations;
    std::vector<zvk_formats::fas::Channel> translations;
    std::uint32_t length = 0;
    float rate = 30.0f;
};

// Rotation as turns about X, then Y, then Z.
std::array<double, 3> quaternion_to_euler(double x, double y, double z, double w);
// Each angle within half a turn of the key before.
void unwrap(std::vector<std::array<double, 3>>& keys);

vfs::Result<std::vector<GlbClip>> load_clips(std::string_view path, const zvk_formats::skl::Skeleton& skeleton);

}  // namespace zvk_assets::glb
