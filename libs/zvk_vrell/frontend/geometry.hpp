#pragma once
// What the object walks hand down the tree and give back.

#include <array>
#include <cstddef>
#include <cstdint>

#include "zvk_vrell/draw/list.hpp"

namespace zvk_vrell::frontend {

// What a parent hands to each child in the draw walk.
struct Inherited {
    draw::F4 pos{};
    draw::F4 colour{1, 1, 1, 1};
    draw::F2 tilt{};
    float angle = 0.0f;
};

// Where an object's content starts and how far its subtree reaches.
struct Extent {
    draw::F4 pos{};
    draw::F4 extent{};
};

struct ExtentRecord {
    draw::F4 pos{};
    std::size_t object = 0;
    draw::F4 extent{};
};

// A float as a region number: truncated, low 16 bits; 0 when not finite or
// of magnitude 2^31 or more.
std::uint16_t region_number(float v);

inline std::int32_t signed16(std::uint32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

// Size over texels; 1 for an axis the texture reports no texels on (a broken
// bank), so that axis stays unscaled instead of becoming NaN.
inline float size_ratio(std::uint16_t size, std::uint16_t texels) {
    return texels == 0 ? 1.0f : static_cast<float>(size) / static_cast<float>(texels);
}

}  // namespace zvk_vrell::frontend
