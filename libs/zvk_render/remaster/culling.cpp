#include "zvk_render/remaster/culling.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_render::remaster {

std::optional<Box> drawn_box(const GpuModel& model) {
    if (model.skinned || model.vertices_rewritten || !model.bounds) return std::nullopt;
    if (std::any_of(model.materials.begin(), model.materials.end(), [](const GpuMaterial& m) { return m.shader != 0; })) {
        return std::nullopt;
    }
    const auto& [b0, b1] = *model.bounds;
    V3 lo{}, hi{};
    for (int k = 0; k < 8; ++k) {
        const auto w = transform(model.placement, {(k & 1) ? b1[0] : b0[0], (k & 2) ? b1[1] : b0[1],
                                                   (k & 4) ? b1[2] : b0[2], 1});
        for (int a = 0; a < 3; ++a) {
            if (!std::isfinite(w[a])) return std::nullopt;
            lo[a] = k == 0 ? w[a] : std::min(lo[a], w[a]);
            hi[a] = k == 0 ? w[a] : std::max(hi[a], w[a]);
        }
    }
    return Box{lo, hi};
}

ViewVolume view_volume(const Mat4& m) {
    // Clip coordinate i of a point p is row i of the column-major matrix
    // dotted with (p, 1); each side is a sum or difference of two rows, or
    // row 2 alone.
    auto row = [&](int i) { return std::array<double, 4>{m[i], m[4 + i], m[8 + i], m[12 + i]}; };
    auto plus = [](const std::array<double, 4>& a, const std::array<double, 4>& b, double s) {
        return std::array<double, 4>{a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2], a[3] + s * b[3]};
    };
    const auto x = row(0), y = row(1), z = row(2), w = row(3);
    return {{plus(w, x, 1), plus(w, x, -1), plus(w, y, 1), plus(w, y, -1), z, plus(w, z, -1)}};
}

bool outside(const ViewVolume& view, const Box& box) {
    const auto& [lo, hi] = box;
    for (const auto& side : view.sides) {
        // The box's corner furthest inside this side, and how far inside.
        double most = side[3];
        double scale = std::fabs(side[3]);
        for (int a = 0; a < 3; ++a) {
            const double l = side[a] * lo[a], h = side[a] * hi[a];
            most += std::max(l, h);
            scale += std::max(std::fabs(l), std::fabs(h));
        }
        if (most < -1e-5 * scale) return true;
    }
    return false;
}

}  // namespace zvk_render::remaster
