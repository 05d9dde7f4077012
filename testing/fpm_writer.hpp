#pragma once
// Writer of synthetic .fpm model files for the tests: a description of
// textures, groups, children and draws in, the file's bytes out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvk_testing::fpm {

struct Texture {
    std::string name;
    std::uint32_t param = 0;
    std::uint32_t flags = 0;
};

// One vertex in any of the four formats; fields a format lacks are ignored.
struct Vertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};
    std::array<std::uint8_t, 4> bgra{};  // colour bytes as stored: blue, green, red, alpha
    std::uint8_t slot = 0;               // palette slot of a skinned vertex
};

// Size in bytes of one vertex of a format code (0 for an unknown code).
std::uint8_t vertex_size(std::uint32_t format);

// The vertex array of `format` for these vertices.
std::vector<std::uint8_t> encode(std::uint32_t format, const std::vector<Vertex>& vertices);

struct MorphRun {
    std::uint32_t header = 0;
    std::vector<std::array<float, 3>> deltas;
};

// The run header for `count` deltas starting at `first_vertex`, as the game
// writes it (byte position, stride echo, count).
std::uint32_t run_header(std::uint32_t first_vertex, std::uint16_t morph_base, std::uint8_t stride, std::uint32_t count);

struct MorphSlot {
    bool empty = false;  // written with start 0
    std::vector<MorphRun> runs;
    std::optional<std::uint32_t> size;  // overrides the size of the runs' bytes
};

struct MorphBlock {
    std::uint16_t first_channel = 0;
    std::vector<MorphSlot> slots;
};

struct Draw {
    std::uint32_t format = 0x102;
    std::vector<std::uint8_t> vertices;        // raw vertex array
    std::optional<std::uint8_t> stride;        // default: the format's vertex size
    std::optional<std::uint16_t> vertex_count;  // default: vertex bytes / stride
    std::vector<std::uint16_t> strip;
    std::optional<std::vector<std::uint8_t>> palette;
    std::optional<MorphBlock> morphs;
    std::uint16_t morph_base = 0;
    std::uint32_t flags = 0;  // material index in bits 0-15, bit 21 two-sided
    std::array<float, 8> floats{};
};

struct Child {
    std::vector<Draw> draws;
    std::uint32_t param = 0;
};

struct Group {
    std::vector<Child> children;
};

struct Model {
    std::array<float, 16> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<Texture> textures;
    std::vector<Group> groups;
};

std::vector<std::uint8_t> write(const Model& model);

}  // namespace zvk_testing::fpm
