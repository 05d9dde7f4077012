/*
 * Poses a skeleton: takes each bone's bind matrix apart once, then rebuilds local matrices with a
 * clip's or a pose's values in place of the bind ones. `world_pose` multiplies each local by its
 * parent's world matrix, and `skin_matrices` puts the inverse bind in front. The constructor fills
 * the shared arrays and the posing methods only read them; they index `bind` and `bones` by the
 * same bone number, so the two must stay the same length.
 */
#include "zvk_anim/rig.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_anim {

using zvk_formats::skl::matmul;

namespace {

// Row i of the rotation is multiplied by scale[i], so scale acts along the bone's own axes before
// the rotation does.
Matrix compose(const Rotation& r, const std::array<double, 3>& scale, const std::array<double, 3>& t) {
    Matrix m{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t c = 0; c < 3; ++c) m[4 * i + c] = r[3 * i + c] * scale[i];
    }
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    m[15] = 1;
    return m;
}

std::array<double, 3> widen(const pose::F3& v) { return {v[0], v[1], v[2]}; }

// Parents first, by repeated sweeps in index order. Skeletons from the
// reader have no cycles and no out-of-range parents; should a hand-built one
// have them, its remaining bones follow in index order as roots would.
std::vector<std::size_t> parents_first(const std::vector<zvk_formats::skl::Bone>& bones) {
    std::vector<std::size_t> order;
    std::vector<bool> placed(bones.size(), false);
    order.reserve(bones.size());
    while (order.size() < bones.size()) {
        const std::size_t before = order.size();
        for (std::size_t i = 0; i < bones.size(); ++i) {
            if (placed[i]) continue;
            const auto& parent = bones[i].parent;
            // `placed` is updated within the sweep, so a chain listed parents first takes one
            // sweep, while four bones listed children first take four.
            if (!parent || *parent >= bones.size() || placed[*parent]) {
                placed[i] = true;
                order.push_back(i);
            }
        }
        // A sweep that placed nothing means a cycle; without this exit the outer loop would never
        // end.
        if (order.size() == before) {
            for (std::size_t i = 0; i < bones.size(); ++i) {
                if (!placed[i]) order.push_back(i);
            }
        }
    }
    return order;
}

}  // namespace

Rotation euler(double a, double b, double c) {
    const double sa = std::sin(a), ca = std::cos(a);
    const double sb = std::sin(b), cb = std::cos(b);
    const double sc = std::sin(c), cc = std::cos(c);
    return {cb * cc,
            cb * sc,
            -sb,
            sa * sb * cc - ca * sc,
            ca * cc + sa * sb * sc,
            sa * cb,
            ca * sb * cc + sa * sc,
            ca * sb * sc - sa * cc,
            ca * cb};
}

BindParts bind_parts(const std::array<float, 16>& local) {
    BindParts p;
    for (std::size_t i = 0; i < 3; ++i) {
        const double x = local[4 * i], y = local[4 * i + 1], z = local[4 * i + 2];
        const double len2 = x * x + y * y + z * z;
        p.scale[i] = std::sqrt(len2);
        // A row of length zero is divided by 1 and stays zero, where 0 / 0 would give NaN. Row (0,
        // 2, 0) gives scale 2 and rotation row (0, 1, 0). Lengths are not negative, so a mirrored
        // axis keeps its sign in the rotation.
        const double d = len2 > 0 ? p.scale[i] : 1.0;
        p.rotation[3 * i] = x / d;
        p.rotation[3 * i + 1] = y / d;
        p.rotation[3 * i + 2] = z / d;
    }
    p.translation = {local[12], local[13], local[14]};
    return p;
}

Matrix affine_inverse(const Matrix& m) {
    const double a = m[0], b = m[1], c = m[2];
    const double d = m[4], e = m[5], f = m[6];
    const double g = m[8], h = m[9], i = m[10];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    std::array<double, 9> inv{};
    // The threshold is low enough for small scales to invert: 0.001 on all axes has determinant
    // 1e-9. A NaN determinant fails the comparison too and leaves zeros.
    if (std::fabs(det) > 1e-300) {
        inv = {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
               (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
               (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
    }
    Matrix out{};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t col = 0; col < 3; ++col) out[4 * r + col] = inv[3 * r + col];
    }
    for (std::size_t col = 0; col < 3; ++col) {
        // With scale 2 and x offset 4 this gives -(4 * 0.5) = -2, so x = 1 goes to 6 and back to 6
        // * 0.5 - 2 = 1.
        out[12 + col] = -(m[12] * inv[col] + m[13] * inv[3 + col] + m[14] * inv[6 + col]);
    }
    out[15] = 1;
    return out;
}

std::uint32_t mask_bones(const zvk_formats::fas::Fas& set) { return zvk_formats::fas::widest_mask(set); }

Rig::Rig(zvk_formats::skl::Skeleton skeleton)
    : bones(std::move(skeleton.bones)), worlds(std::move(skeleton.worlds)) {
    bind.reserve(bones.size());
    for (const auto& bone : bones) bind.push_back(bind_parts(bone.local));
    inverse.reserve(worlds.size());
    for (const Matrix& w : worlds) inverse.push_back(affine_inverse(w));
    order = parents_first(bones);
}

std::vector<Matrix> Rig::local_pose(const Clip* clip, double t) const {
    std::vector<Rotation> rotations(bind.size());
    std::vector<std::array<double, 3>> translations(bind.size());
    for (std::size_t i = 0; i < bind.size(); ++i) {
        rotations[i] = bind[i].rotation;
        translations[i] = bind[i].translation;
    }
    if (clip != nullptr) {
        for (const auto& ch : clip->rotations) {
            // A skipped channel leaves the bone at its bind value. When two channels name the same
            // bone, the later one wins.
            if (ch.bone >= bind.size() || ch.keys.empty()) continue;
            const auto r = ch.sample(t, clip->end_frame);
            rotations[ch.bone] = euler(r[0], r[1], r[2]);
        }
        for (const auto& ch : clip->translations) {
            if (ch.bone >= bind.size() || ch.keys.empty()) continue;
            translations[ch.bone] = ch.sample(t, clip->end_frame);
        }
    }
    std::vector<Matrix> out(bind.size());
    for (std::size_t i = 0; i < bind.size(); ++i) out[i] = compose(rotations[i], bind[i].scale, translations[i]);
    return out;
}

std::vector<Matrix> Rig::pose_local(const pose::Pose& pose) const {
    std::vector<Matrix> out(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const BindParts& b = bind[i];
        // A pose may be shorter than the skeleton: bones past its end, and bones without a
        // rotation, take the bind value.
        const auto& r = i < pose.rotations.size() ? pose.rotations[i] : std::nullopt;
        const Rotation rotation = r ? euler((*r)[0], (*r)[1], (*r)[2]) : b.rotation;
        const auto scale = i < pose.scales.size() ? widen(pose.scales[i]) : b.scale;
        const auto translation = i < pose.translations.size() ? widen(pose.translations[i]) : b.translation;
        out[i] = compose(rotation, scale, translation);
    }
    return out;
}

std::vector<Matrix> Rig::world_pose(const std::vector<Matrix>& local) const {
    // Identity is what a bone reads from a parent not yet computed, which takes a cycle: with 0
    // and 1 as each other's parent, bone 0 keeps its local matrix and bone 1 builds on that.
    std::vector<Matrix> world(local.size(), Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    for (std::size_t b : order) {
        if (b >= local.size()) continue;
        const auto& parent = bones[b].parent;
        // Row vectors meet the local matrix first and the parent's second. The parent's world
        // matrix must be finished by now, which is why the loop follows `order`.
        world[b] = parent && *parent < local.size() ? matmul(local[b], world[*parent]) : local[b];
    }
    return world;
}

std::vector<Matrix> Rig::skin_matrices(const std::vector<Matrix>& world) const {
    const std::size_t n = std::min(inverse.size(), world.size());
    std::vector<Matrix> out(n);
    // The inverse bind carries a model-space point into the bone's own space and the posed world
    // matrix carries it out again, so an unmoved bone gives identity.
    for (std::size_t i = 0; i < n; ++i) out[i] = matmul(inverse[i], world[i]);
    return out;
}

std::vector<Matrix> Rig::skin(const Clip* clip, double t) const { return skin_matrices(world_pose(local_pose(clip, t))); }

pose::Pose Rig::bind_pose() const {
    std::vector<pose::F3> translations, scales;
    for (const BindParts& b : bind) {
        translations.push_back({static_cast<float>(b.translation[0]), static_cast<float>(b.translation[1]),
                                static_cast<float>(b.translation[2])});
        scales.push_back({static_cast<float>(b.scale[0]), static_cast<float>(b.scale[1]), static_cast<float>(b.scale[2])});
    }
    const std::vector<std::size_t> counts(bones.size(), 0);
    return pose::Pose(std::move(translations), std::move(scales), counts);
}

}  // namespace zvk_anim
