#pragma once
// Reader of the old mesh model files (.fpm): the texture list and the tree of
// groups, children and draws. Parsing reads only the tables; the bulk arrays of
// one draw (vertices, strip, palette, morphs) are read on demand from the same
// buffer, which the `Fpm` borrows and must not outlive. Tables, names and morph
// slots that decode past their `util::Budget` of the file are refused.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_formats/budget.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_formats::fpm {

using util::Result;

// Vertex format codes of the geometry record.
inline constexpr std::uint32_t kFormatPlain = 0x102;      // position, uv
inline constexpr std::uint32_t kFormatNormal = 0x112;     // position, normal, uv
inline constexpr std::uint32_t kFormatColor = 0x142;      // position, colour, uv
inline constexpr std::uint32_t kFormatSkinned = 0x10000112;  // position, normal, uv, palette slot

struct TextureName {
    std::string name;
    std::uint32_t param = 0;
    std::uint32_t flags = 0;
};

struct Geom {
    std::uint32_t offset = 0;  // where the 48-byte record lies
    std::uint32_t vertex_offset = 0;
    std::uint32_t index_offset = 0;
    std::uint32_t format = 0;
    std::uint16_t word12 = 0;
    std::uint16_t word14 = 0;
    std::uint16_t morph_base = 0;
    std::uint16_t index_count = 0;
    std::uint8_t stride = 0;
    std::uint8_t byte21 = 0;
    std::uint16_t vertex_count = 0;
    std::array<std::uint8_t, 24> tail{};
};

struct Draw {
    std::array<float, 8> floats{};
    std::uint32_t offset = 0;
    Geom geom;
    std::uint32_t morph_offset = 0;
    std::uint32_t palette_offset = 0;
    std::uint32_t flags = 0;
};

struct Child {
    std::vector<Draw> draws;
    std::uint32_t offset = 0;
    std::uint32_t param = 0;
};

struct Group {
    std::vector<Child> children;
    std::uint32_t offset = 0;
};

// Per vertex the summed position delta of one morph slot.
using MorphMap = std::map<std::uint32_t, std::array<double, 3>>;

struct Morphs {
    // One per slot in table order; an empty slot (start 0) has no map.
    std::vector<std::optional<MorphMap>> slots;
    std::uint16_t first_channel = 0;
};

struct Fpm {
    std::vector<TextureName> textures;
    std::vector<Group> groups;
    std::span<const std::uint8_t> data;
    std::array<float, 16> transform{};
    std::uint32_t header_offset = 0;
    std::uint32_t data_base = 0;

    static Result<Fpm> parse(std::span<const std::uint8_t> bytes);
    static Result<Geom> geom(std::span<const std::uint8_t> bytes, std::size_t offset);

    // The draw's vertex count × stride bytes, borrowed from `data`.
    Result<std::span<const std::uint8_t>> vertex_bytes(const Draw& draw) const;
    Result<std::vector<std::uint16_t>> indices(const Draw& draw) const;
    // Bone indices of the skeleton, one per palette slot; none without a palette.
    Result<std::optional<std::vector<std::uint8_t>>> palette(const Draw& draw) const;
    Result<std::optional<Morphs>> morphs(const Draw& draw) const;
    // The same, spending the run and slot bytes it reads from `budget`, so
    // that draws sharing one morph block cannot expand the file without bound.
    Result<std::optional<Morphs>> morphs(const Draw& draw, util::Budget& budget) const;
};

// Degenerate triangles are skipped; winding follows the position in the strip.
std::vector<std::array<std::uint16_t, 3>> strip_to_tris(std::span<const std::uint16_t> strip);

}  // namespace zvk_formats::fpm
