#pragma once
// The challenge ring's triangles, flattened out of the single-hoop model.

#include <array>
#include <vector>

#include "zvk_assets/model.hpp"

namespace zvk_game::fx {

struct RingTri {
    std::array<float, 3> p0{}, p1{}, p2{};
    std::array<float, 3> normal0{}, normal1{}, normal2{};
    std::array<float, 2> uv0{}, uv1{}, uv2{};
    bool lit = true;
    bool operator==(const RingTri&) const = default;
};

// Drawn meshes only, whole index triples only, in model space after the
// model's transform. A triangle naming a vertex or normal the mesh lacks
// is left out.
std::vector<RingTri> ring_mesh(const zvk_assets::model::Model& model);

}  // namespace zvk_game::fx
