#include "zvk_render/remaster/culling.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_render/remaster/probes.hpp"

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

std::uint8_t faces_seeing(const V3& place, const Box& box) {
    const auto& [lo, hi] = box;
    // The box about the probe, and for each axis how far the box lies from
    // the plane through the probe across it (below 0 where it straddles).
    std::array<double, 3> low{}, high{}, off{};
    double size = 1;
    for (std::size_t a = 0; a < 3; ++a) {
        low[a] = double{lo[a]} - place[a];
        high[a] = double{hi[a]} - place[a];
        off[a] = std::max(low[a], -high[a]);
        size = std::max({size, std::fabs(double{lo[a]}), std::fabs(double{hi[a]}), std::fabs(double{place[a]})});
    }
    // The GPU's sums differ from these by a few parts in 10^8 of the
    // coordinates that go into them.
    const double margin = 1e-5 * size;
    std::uint8_t seen = 0;
    for (std::size_t f = 0; f < 6; ++f) {
        const V3& direction = probe_faces[f].direction;
        const std::size_t k = direction[0] != 0 ? 0 : direction[1] != 0 ? 1 : 2;
        // How far the box reaches along the face's direction.
        const double ahead = direction[k] > 0 ? high[k] : -low[k];
        const bool out = ahead < probe_face_near - margin || ahead + margin < std::max(off[(k + 1) % 3], off[(k + 2) % 3]);
        if (!out) seen |= static_cast<std::uint8_t>(1u << f);
    }
    return seen;
}

}  // namespace zvk_render::remaster
