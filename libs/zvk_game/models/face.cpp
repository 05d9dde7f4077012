/*
 * Animates a face by morphing mesh positions on the CPU. Face::create collects the meshes with
 * morphs and a channel for each bone that owns some; Face::weights samples the animation tracks
 * into a list indexed by morph number, and Face::positions adds the weighted offsets. Face::apply
 * uploads the result and keeps in `rest` whether the last upload was the neutral face, so one Face
 * should serve one GPU model.
 */
#include "zvk_game/models/face.hpp"

#include <algorithm>

#include "zvk_core/text.hpp"

namespace zvk_game::face {

std::optional<Face> Face::create(const zvk_assets::model::Model& model) {
    if (!model.skeleton) return std::nullopt;
    Face face;
    for (const auto& [index, mesh] : model.morph_meshes()) face.meshes.emplace_back(index, *mesh);
    if (face.meshes.empty()) return std::nullopt;
    const zvk_formats::skl::Skeleton& skeleton = model.skeleton->skeleton;
    const std::vector<std::uint16_t> bases = skeleton.morph_bases();
    for (std::size_t b = 0; b < skeleton.bones.size(); ++b) {
        const auto& bone = skeleton.bones[b];
        if (bone.morph_count == 0) continue;
        // bases is indexed by bone, so b must count the skipped bones too.
        face.channels.push_back(
            {bone.name, bases[b], static_cast<std::uint16_t>(std::min<std::uint32_t>(bone.morph_count, 255))});
    }
    return face;
}

std::optional<std::uint16_t> Face::channel(std::string_view name, std::uint16_t offset) const {
    for (const Channel& c : channels) {
        if (!zvk_core::eq_ignore_ascii_case(c.name, name)) continue;
        // The first channel of that name decides; an offset beyond its count ends the search.
        if (offset >= c.count) return std::nullopt;
        // Past 65535 the number would wrap onto another channel's morph.
        const std::uint32_t number = std::uint32_t{c.first} + offset;
        // For example, first 65530 with offset 10 gives 65540, which would become 4 in 16 bits.
        if (number > 0xFFFF) return std::nullopt;
        return static_cast<std::uint16_t>(number);
    }
    return std::nullopt;
}

Weights Face::weights(std::span<const zvk_formats::fas::MorphTrack> tracks,
                      const zvk_formats::skl::Skeleton& skeleton, float time) const {
    Weights out;
    for (const auto& track : tracks) {
        const std::optional<float> sample = track.sample(time);
        if (track.group >= skeleton.bones.size()) continue;
        const auto number = channel(skeleton.bones[track.group].name, track.target);
        if (!number || !sample) continue;
        // Grows just far enough, with 0 in the gaps: number 7 on an empty list makes eight
        // entries. A later track for the same number overwrites the earlier one.
        if (out.size() <= *number) out.resize(std::size_t{*number} + 1, 0.0f);
        out[*number] = *sample;
    }
    return out;
}

std::vector<std::array<float, 3>> Face::positions(std::size_t index, const Weights& weights) const {
    const zvk_assets::model::Mesh& mesh = meshes[index].second;
    std::vector<std::array<float, 3>> out = mesh.positions;
    for (const auto& [number, deltas] : mesh.morphs) {
        // Relies on mesh.morphs being sorted by number.
        if (number >= weights.size()) break;  // ascending: none later fits either
        const float w = weights[number];
        // Written as a negation so that NaN is skipped along with zero and negative weights.
        if (!(w > 0)) continue;
        for (const auto& d : deltas) {
            if (d.vertex >= out.size()) continue;
            auto& p = out[d.vertex];
            for (std::size_t k = 0; k < 3; ++k) p[k] += w * d.delta[k];
        }
    }
    return out;
}

std::size_t Face::apply(const zvk_render::Gpu& gpu, zvk_render::Renderer& renderer, zvk_render::GpuModel& model,
                        const Weights& weights) {
    // NaN counts as above 0, as the morph step would see it.
    const bool at_rest = std::all_of(weights.begin(), weights.end(), [](float w) { return w <= 0; });
    // An empty list counts as at rest too. The first call that comes to rest still uploads, which
    // puts the unmorphed positions back; only repeats are skipped.
    if (at_rest && rest) return 0;
    rest = at_rest;
    const Weights none;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        renderer.set_positions(gpu, model, meshes[i].first, meshes[i].second, positions(i, at_rest ? none : weights));
    }
    return meshes.size();
}

}  // namespace zvk_game::face
