#pragma once
// Binary glTF files for tests: a document built piece by piece with its
// binary chunk, and the container written chunk by chunk so that headers,
// lengths and padding can be chosen freely.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zvk_testing::glb {

using Json = nlohmann::json;

struct Chunk {
    std::string type;  // four characters; "BIN" gets its zero byte
    std::vector<std::uint8_t> data;
    std::optional<std::uint32_t> length;  // written instead of the data's size
};

// Header ("glTF", version 2, total length) and the chunks as given.
std::vector<std::uint8_t> container(const std::vector<Chunk>& chunks);
// `text` padded with `pad` to a multiple of 4.
std::vector<std::uint8_t> padded(std::string_view text, std::uint8_t pad = ' ');

struct Writer {
    Json doc = Json{{"asset", {{"version", "2.0"}}}};
    std::vector<std::uint8_t> bin;

    // A buffer view over `bytes`, appended at a multiple of 4.
    std::size_t view(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> stride = {});
    // An accessor of `count` elements of `type` ("SCALAR" .. "VEC4") with
    // `component_type`, encoding `values` as raw components (`normalized`
    // only sets the flag).
    // A `stride` larger than the element leaves that many bytes between
    // elements (filled with 0xEE).
    std::size_t accessor(const std::vector<double>& values, std::string type, std::uint32_t component_type = 5126,
                         bool normalized = false, std::optional<std::uint32_t> stride = {});
    // A sparse accessor: the base from `base` (no view when it is empty)
    // with `values` at `indices`.
    std::size_t sparse(std::size_t count, const std::vector<double>& base, const std::vector<std::uint32_t>& indices,
                       const std::vector<double>& values, std::string type);
    // An embedded picture as image and texture; returns the texture index.
    std::size_t picture(std::span<const std::uint8_t> bytes, std::string mime = "image/png");
    std::size_t material(std::string name, std::optional<std::size_t> texture, bool double_sided = false);
    // Appends to the named top-level array, returns the new index.
    std::size_t add(const std::string& array, Json value);

    std::vector<std::uint8_t> finish() const;
};

// An RGB or grey (`components` 1 or 3) JPEG at the given quality.
std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height, int components,
                                      std::span<const std::uint8_t> samples);

}  // namespace zvk_testing::glb

namespace zvk_testing::glb {

// A skinned, morphed, textured model: `vertices` vertices over joints named
// "root" and "arm", one target "morph01", one embedded RGBA PNG of
// `picture_side` square under material "skin", a node tree placing the mesh,
// and an animation "wave" turning and moving "arm".
Writer sample_model(std::size_t vertices = 6, std::uint32_t picture_side = 4);

}  // namespace zvk_testing::glb
