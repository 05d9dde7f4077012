#pragma once
// Reader of the old skeleton files (.skl): a flat bone table with parent links,
// local bind matrices, names and face-morph counts. Bind-pose world matrices are
// computed at parse time.
//
// Matrices are 4×4, row by row (element (r, c) at 4r + c); points are row
// vectors, [x y z 1] × M, and a bone's world matrix is local × parent world.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::skl {

using util::Result;
using Matrix = std::array<double, 16>;

struct Bone {
    std::optional<std::size_t> parent;
    std::optional<std::size_t> second_link;
    std::optional<std::size_t> third_link;
    std::string name;
    std::array<float, 16> local{};
    std::uint32_t word0 = 0;
    std::uint32_t morph_count = 0;
};

struct Skeleton {
    std::vector<Bone> bones;
    std::vector<Matrix> worlds;  // bind-pose world matrix per bone

    static Result<Skeleton> parse(std::span<const std::uint8_t> bytes);

    // The memoised world-matrix step: fills `worlds[index]` and those of its
    // ancestors. Walks the parent chain with a loop, so a long chain cannot
    // exhaust the stack; a chain deeper than the bone count is a cycle.
    static Result<Matrix> world_of(const std::vector<Bone>& bones, std::vector<std::optional<Matrix>>& worlds,
                                   std::size_t index, std::size_t depth);

    // First face-morph channel of every bone.
    std::vector<std::uint16_t> morph_bases() const;
};

Matrix matmul(const Matrix& a, const Matrix& b);

// The float matrix widened to doubles.
Matrix widen(const std::array<float, 16>& m);

}  // namespace zvk_formats::skl
