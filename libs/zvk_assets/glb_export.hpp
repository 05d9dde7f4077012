#pragma once
// One game model as a self-contained binary glTF file for a modeller to
// edit: the finest meshes as primitives of one mesh, materials with their
// pictures embedded as PNG, the skeleton as nodes with a skin, and the morph
// channels as named targets. What the model import reads back the same way.
//
// Threads: nothing is kept between calls; the file system is only read.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "zvk_assets/model.hpp"
#include "zvk_assets/vfs.hpp"

namespace zvk_assets::gltf_out {

using Json = nlohmann::json;
using Matrix = std::array<double, 16>;  // column-major, glTF element order

struct Bounds {
    std::array<float, 3> min{};
    std::array<float, 3> max{};
};

// The binary buffer and the views and accessors into it, in creation order.
struct Writer {
    std::vector<std::uint8_t> buffer;
    std::vector<Json> views;
    std::vector<Json> accessors;

    // Starts at a multiple of 4; never shared, never strided.
    std::size_t view(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> target);
    // With a view of its own.
    std::size_t accessor(std::span<const std::uint8_t> bytes, std::uint32_t component_type, std::size_t count,
                         std::string_view type, std::optional<std::uint32_t> target, bool normalized,
                         const std::optional<Bounds>& bounds);
    // Floats with their bounds, NaN left out of them; (0, 0, 0) for no values.
    std::size_t vec3(std::span<const model::Vec3> values, std::optional<std::uint32_t> target);
};

struct ExportReport {
    std::vector<std::string> untextured_materials;  // meant to carry a picture, written without
    std::uint64_t meshes = 0;                       // primitives written
    std::uint64_t vertices = 0;
    std::uint64_t joints = 0;
    std::uint64_t morph_channels = 0;
    std::uint64_t textures = 0;  // materials with an embedded picture
};

struct Export {
    std::vector<std::uint8_t> bytes;
    ExportReport report;
};

// The adjugate over the determinant; the identity when the determinant's
// magnitude is below 1e-12.
Matrix invert(const Matrix& m);

// A node matrix glTF accepts: translation, rotation and scale, rebuilt from
// those taken out of `m` when it is anything else (translation alone when
// it has no inverse), the identity when an element is not finite.
std::array<float, 16> node_matrix(const std::array<float, 16>& m);

// The container: JSON padded with spaces, the buffer with zeros, and no BIN
// chunk for an empty buffer.
std::vector<std::uint8_t> container(const std::string& json, std::span<const std::uint8_t> buffer);

// Never fails: what cannot be written validly is left out or mended.
// (`export` itself is a keyword.)
Export export_model(const vfs::Vfs& vfs, const model::Model& model);

}  // namespace zvk_assets::gltf_out
