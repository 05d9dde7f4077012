#pragma once
// One smooth normal per vertex for meshes that carry none: vertices at the
// same position (texture seams) share a normal, edges sharper than 50
// degrees stay hard.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zvk_render::normals {

// Unit normals, or (0, 0, 0) where none can be made. Positions are welded
// by their exact bit patterns (+0.0 and -0.0 differ); an index of
// positions.size() or more gives all zeros.
std::vector<std::array<float, 3>> smooth(std::span<const std::array<float, 3>> positions,
                                         std::span<const std::uint32_t> indices);

}  // namespace zvk_render::normals
