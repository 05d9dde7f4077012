/*
 * Applies a pose to one loaded model. `place` sends the channel values to the face through
 * `face_weights`, then either uploads the matrices from `palette` or, without a rig, sets the root
 * as the plain transform.
 */
#include <algorithm>

#include "zvk_formats/skl.hpp"
#include "zvk_game/fe3d/objects.hpp"

namespace zvk_game::fe3d {

zvk_game::face::Weights face_weights(const zvk_game::face::Face& face, std::span<const Channel> channels) {
    zvk_game::face::Weights weights;
    for (const auto& [name, values] : channels) {
        // Keeps `i` within 16 bits; index 65536 would wrap to 0 and overwrite the first value's
        // morph.
        const std::size_t n = std::min<std::size_t>(values.size(), 65536);
        for (std::size_t i = 0; i < n; ++i) {
            const auto morph = face.channel(name, static_cast<std::uint16_t>(i));
            if (!morph) continue;
            // Gaps are filled with zero: a lone 0.5 for morph 2 gives {0, 0, 0.5}.
            if (weights.size() <= *morph) weights.resize(*morph + 1u, 0.0f);
            weights[*morph] = values[i];
        }
    }
    return weights;
}

std::vector<zvk_anim::Matrix> palette(const zvk_anim::Rig& rig, const std::array<float, 16>& root,
                                      std::span<const zvk_anim::Matrix> bones) {
    std::vector<zvk_anim::Matrix> world(rig.worlds.begin(), rig.worlds.end());
    // Bones beyond the given matrices keep their rest worlds, and surplus matrices are ignored.
    std::copy_n(bones.begin(), std::min(bones.size(), world.size()), world.begin());
    std::vector<zvk_anim::Matrix> skin = rig.skin_matrices(world);
    // Points are row vectors: the skin first, then the root's placement.
    const zvk_anim::Matrix carried = zvk_formats::skl::widen(root);
    for (auto& m : skin) m = zvk_formats::skl::matmul(m, carried);
    return skin;
}

void place(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, Loaded& loaded,
           const std::array<float, 16>& root, std::span<const zvk_anim::Matrix> bones,
           std::span<const Channel> channels) {
    if (loaded.face) loaded.face->apply(gpu, renderer, loaded.model, face_weights(*loaded.face, channels));
    if (loaded.rig) {
        // The palette already includes `root`, so no separate transform is set.
        renderer.set_pose(gpu, loaded.model, palette(*loaded.rig, root, bones));
    } else {
        renderer.set_transform(gpu, loaded.model, root);
    }
}

}  // namespace zvk_game::fe3d
