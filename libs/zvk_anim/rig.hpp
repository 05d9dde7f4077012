#pragma once
// The runtime skeleton every animated model is posed with. Built once from a
// parsed skeleton and then read-only: it turns a clip at a time, or a bone
// pose, into local matrices, composes them parents first into world matrices,
// and gives the skin matrices (inverse bind × world) the renderer uploads.
//
// Matrices are 16 doubles row by row; rows 0-2 are the bone's axes with their
// scale, row 3 the translation; points are row vectors, p' = [x y z 1] · M.

#include <array>
#include <cstdint>
#include <vector>

#include "zvk_anim/clip.hpp"
#include "zvk_anim/pose.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_formats/skl.hpp"

namespace zvk_anim {

using Matrix = zvk_formats::skl::Matrix;
using Rotation = std::array<double, 9>;  // 3 × 3, row by row

// One bone's local bind matrix taken apart.
struct BindParts {
    std::array<double, 3> scale{};  // lengths of rows 0, 1, 2
    Rotation rotation{};            // the rows divided by their lengths
    std::array<double, 3> translation{};
};

struct Rig {
    std::vector<zvk_formats::skl::Bone> bones;
    std::vector<Matrix> worlds;  // bind-pose world matrices
    std::vector<BindParts> bind;
    std::vector<Matrix> inverse;     // of each bind world matrix
    std::vector<std::size_t> order;  // every parent before its children

    explicit Rig(zvk_formats::skl::Skeleton skeleton);

    // One local matrix per bone from a clip at frame `t`; the bind pose
    // without a clip. Rotation and translation channels apply, scale channels
    // do not.
    std::vector<Matrix> local_pose(const Clip* clip, double t) const;
    std::vector<Matrix> pose_local(const pose::Pose& pose) const;
    std::vector<Matrix> world_pose(const std::vector<Matrix>& local) const;
    std::vector<Matrix> skin_matrices(const std::vector<Matrix>& world) const;
    std::vector<Matrix> skin(const Clip* clip, double t) const;
    // The bind translations and scales, no rotations, one empty morph group per bone.
    pose::Pose bind_pose() const;
};

BindParts bind_parts(const std::array<float, 16>& local);

// Inverse of a matrix whose column 3 is (0, 0, 0, 1); a singular 3 × 3 part
// gives zeros there.
Matrix affine_inverse(const Matrix& m);

// Rotation about x by a, then y by b, then z by c, for row vectors.
Rotation euler(double a, double b, double c);

// The most bones any mask of the set covers; 0 without masks.
std::uint32_t mask_bones(const zvk_formats::fas::Fas& set);

}  // namespace zvk_anim
