// Combining what the layers play into a pose, bottom layer first.

#include <algorithm>
#include <cstdint>

#include "zvk_anim/play.hpp"
#include "zvk_core/cast.hpp"

namespace zvk_anim::play {

namespace {

using pose::Bits;

// Zeroes a bit set without giving back its words, so scratch sets never shrink.
void clear(Bits& bits) { std::fill(bits.begin(), bits.end(), 0u); }

// Grows the target when the source is longer; bits of a longer target beyond the source stay as
// they are.
void or_into(Bits& dst, const Bits& src) {
    if (dst.size() < src.size()) dst.resize(src.size(), 0);
    for (std::size_t i = 0; i < src.size(); ++i) dst[i] |= src[i];
}

// Adds to `seed` the bits of `layer` that `running` does not hold yet.
void seed_new(Bits& seed, const Bits& layer, const Bits& running) {
    if (seed.size() < layer.size()) seed.resize(layer.size(), 0);
    for (std::size_t i = 0; i < layer.size(); ++i) {
        const std::uint32_t have = i < running.size() ? running[i] : 0;
        // With layer bits 0110 over running bits 0010, only 0100 is added.
        seed[i] |= layer[i] & ~have;
    }
}

bool any(const Bits& bits) {
    for (std::uint32_t w : bits) {
        if (w) return true;
    }
    return false;
}

// The first three values are the minimum corner and the last three the maximum, so the union takes
// the smaller of the former and the larger of the latter. The first box is copied, since there is
// nothing to join it to.
void merge_bounds(std::optional<std::array<float, 6>>& into, const std::array<float, 6>& b) {
    if (!into) {
        into = b;
        return;
    }
    auto& u = *into;
    for (std::size_t i = 0; i < 3; ++i) {
        if (b[i] < u[i]) u[i] = b[i];
        if (b[i + 3] > u[i + 3]) u[i + 3] = b[i + 3];
    }
}

// Only the front entry of a channel plays; those behind it wait. The pointer leads into data the
// entry shares, so it holds only while that data is kept alive.
const Clip* playing_clip(const Channel& ch) {
    if (ch.entries.empty()) return nullptr;
    const auto& data = ch.entries.front().clip;
    return data && data->clip ? &*data->clip : nullptr;
}

constexpr bool replaces(std::uint32_t blend) { return (blend & (pose::kBlend | pose::kAdd | pose::kPerBone)) == 0; }

void compute_masks(const State& state, pose::Masks& out, pose::Masks& layer) {
    for (Bits* b : {&out.rotated, &out.translated, &out.scaled, &out.animated, &out.seed_rotations,
                    &out.seed_translations, &out.seed_scales}) {
        clear(*b);
    }
    out.bounds.reset();
    for (std::size_t l : state.order) {
        const auto& channels = state.layers[l].channels;
        const auto clips = std::count_if(channels.begin(), channels.end(),
                                         [](const Channel& ch) { return playing_clip(ch) != nullptr; });
        // A layer without a clip adds no bit.
        if (clips == 0) continue;
        // A layer's sets are its clips' masks: with one clip, those masks themselves.
        std::array<const Bits*, 3> sets{&layer.rotated, &layer.translated, &layer.scaled};
        // The usual case needs no union, so the clip's own masks are used in place, without
        // copying them to the scratch sets.
        if (clips == 1) {
            const Clip& clip = *playing_clip(*std::find_if(channels.begin(), channels.end(),
                                                           [](const Channel& ch) { return playing_clip(ch); }));
            sets = {&clip.masks[0], &clip.masks[1], &clip.masks[2]};
            merge_bounds(out.bounds, clip.bounds);
        } else {
            clear(layer.rotated);
            clear(layer.translated);
            clear(layer.scaled);
            for (const Channel& ch : channels) {
                const Clip* clip = playing_clip(ch);
                if (!clip) continue;
                or_into(layer.rotated, clip->masks[0]);
                or_into(layer.translated, clip->masks[1]);
                or_into(layer.scaled, clip->masks[2]);
                merge_bounds(out.bounds, clip->bounds);
            }
        }
        // A blending layer needs a starting value for each bone that no lower layer has written;
        // evaluate fills those in from the pose. This has to run before the layer's bits join the
        // running sets below, or the layer would find its own bits there and seed nothing.
        if (!replaces(state.layers[l].blend)) {
            seed_new(out.seed_rotations, *sets[0], out.rotated);
            seed_new(out.seed_translations, *sets[1], out.translated);
            seed_new(out.seed_scales, *sets[2], out.scaled);
        }
        or_into(out.rotated, *sets[0]);
        or_into(out.translated, *sets[1]);
        or_into(out.scaled, *sets[2]);
    }
    or_into(out.animated, out.rotated);
    or_into(out.animated, out.translated);
    or_into(out.animated, out.scaled);
}

pose::F3 scaled(const pose::F3& v, const pose::F3& unit, bool divide) {
    if (divide) return {v[0] / unit[0], v[1] / unit[1], v[2] / unit[2]};
    return {v[0] * unit[0], v[1] * unit[1], v[2] * unit[2]};
}

// Visibility of a bone at a frame: it starts visible and flips at each flip
// frame up to that frame.
bool visible_at(const zvk_formats::fas::VisTrack& track, std::int64_t frame) {
    // The flip frames must ascend, because the loop stops at the first later one. With flips at 4
    // and 10 a bone is visible up to frame 3, hidden from 4 to 9 and visible again from 10.
    bool v = true;
    for (std::uint16_t f : track.frames) {
        if (f > frame) break;
        v = !v;
    }
    return v;
}

}  // namespace

// Only adds: the packings an evaluation has looked up stay until it ends.
const pose::Packed& State::packed_of(const std::shared_ptr<const ClipData>& clip) {
    if (clip->packed) return *clip->packed;
    for (const Packing& p : packings_) {
        // The address alone is not enough: once a clip is gone, another may be allocated at the
        // same place, so an expired entry must not match.
        if (p.address == clip.get() && !p.clip.expired()) return *p.packed;
    }
    // The packing sits behind its own pointer, so references handed out earlier stay good when
    // this vector grows.
    packings_.push_back({clip, clip.get(), std::make_shared<const pose::Packed>(pose::pack(*clip->clip))});
    return *packings_.back().packed;
}

pose::Masks State::masks() const {
    pose::Masks out;
    pose::Masks layer;
    compute_masks(*this, out, layer);
    return out;
}

void State::evaluate(pose::Pose& pose) {
    // The translations set the bone count. Scales and rotations may be shorter, hence the separate
    // bounds tests further down.
    const std::size_t n = pose.translations.size();
    compute_masks(*this, masks_, layer_masks_);
    pose.bounds = masks_.bounds;

    for (std::size_t l : order) {
        for (const Channel& ch : layers[l].channels) {
            const Clip* clip = playing_clip(ch);
            if (clip) pose::morphs(*clip, layers[l].blend, pose, ch.time, layers[l].weight);
        }
    }

    // The buffers grow to the largest pose seen and never shrink, so they can hold more bones than
    // this pose and later calls need no allocation.
    if (buffers.rotations.size() < n) buffers.rotations.resize(n, pose::F3{});
    if (buffers.translations.size() < n) buffers.translations.resize(n, pose::F3{});
    if (buffers.scales.size() < n) buffers.scales.resize(n, pose::F3{});
    if (buffers.written.size() < n) buffers.written.resize(n, false);

    if (any(masks_.seed_rotations) || any(masks_.seed_translations) || any(masks_.seed_scales)) {
        for (std::size_t b = 0; b < n; ++b) {
            if (pose::has_bit(masks_.seed_rotations, b)) {
                // Rotations start from the base pose, not from the pose's current ones, and from
                // zeros where a bone has no base rotation. Translations and scales start from what
                // the pose holds now.
                const bool has = b < pose.base_rotations.size() && pose.base_rotations[b];
                buffers.rotations[b] = has ? *pose.base_rotations[b] : pose::F3{};
            }
            if (pose::has_bit(masks_.seed_translations, b)) {
                // The buffers hold lengths divided by the pose's unit; the last loop multiplies
                // them back.
                buffers.translations[b] = scaled(pose.translations[b], pose.unit, true);
            }
            if (pose::has_bit(masks_.seed_scales, b) && b < pose.scales.size()) {
                buffers.scales[b] = scaled(pose.scales[b], pose.unit, true);
            }
        }
    }

    visible_.assign(n, true);
    bool vis_changed = false;
    // Few clips play at once: forget the gone packings, and all once many
    // collect; before any is looked up, so that none goes while in use.
    std::erase_if(packings_, [](const Packing& p) { return p.clip.expired(); });
    if (packings_.size() >= 64) packings_.clear();
    items_.clear();
    for (std::size_t l : order) {
        for (const Channel& ch : layers[l].channels) {
            const Clip* clip = playing_clip(ch);
            // The first clip replaces whatever its layer says.
            if (clip) {
                items_.push_back({&ch, clip, &packed_of(ch.entries.front().clip),
                                  items_.empty() ? pose::kReplace : layers[l].blend, layers[l].weight});
            }
        }
    }
    // Per item, the bones whose value a later replacing item overwrites:
    // those its channels name that have a slot in the buffers.
    if (replaced_.size() < items_.size()) replaced_.resize(items_.size());
    const std::array<std::size_t, 3> sizes{buffers.rotations.size(), buffers.translations.size(),
                                           buffers.scales.size()};
    std::array<pose::BoneSet, 3> slots{};
    for (std::size_t k = 0; k < 3; ++k) {
        // A bone has a slot only if both its value and its written flag fit, so the shorter of the
        // two arrays sets the limit.
        const std::size_t limit = std::min(buffers.written.size(), sizes[k]);
        for (std::size_t w = 0; w < slots[k].size(); ++w) {
            const std::size_t from = 64 * w;
            // For a limit of 70, word 0 is all ones, word 1 is (1 << 6) - 1 = 63 and the others
            // are 0. Full words are handled apart because shifting a 64-bit value by 64 is
            // undefined.
            slots[k][w] = limit >= from + 64 ? ~std::uint64_t{0}
                          : limit > from     ? (std::uint64_t{1} << (limit - from)) - 1
                                             : 0;
        }
    }
    std::array<pose::BoneSet, 3> replacing{};
    // Runs from the top item down, and each item takes the set before adding its own bones, so it
    // never counts as replaced by itself. If two replacing items both name bone 3, only the lower
    // one may skip it.
    for (std::size_t i = items_.size(); i-- > 0;) {
        replaced_[i] = replacing;
        // An item that blends or adds still needs the value below it, so its bones must not be
        // marked as overwritten.
        if (items_[i].kind != pose::kReplace) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            for (std::size_t w = 0; w < replacing[k].size(); ++w) {
                replacing[k][w] |= items_[i].packed->bones[k][w] & slots[k][w];
            }
        }
    }

    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const Channel& ch = *item.channel;
        const Clip* clip = item.clip;
        // The written flags carry over from item to item within one evaluation, so they are reset
        // before the first item only.
        if (i == 0) std::fill(buffers.written.begin(), buffers.written.end(), false);
        pose::bones(*clip, *item.packed, item.kind, {}, item.weight, buffers, ch.time, replaced_[i]);
        const auto frame = zvk_core::saturating_cast<std::int64_t>(ch.time);
        for (const auto& track : clip->vis_tracks) {
            // Visibility is not weighted: the topmost item with a track for a bone decides,
            // whatever its weight.
            if (track.bone < n) visible_[track.bone] = visible_at(track, frame);
        }
        vis_changed = vis_changed || !clip->vis_tracks.empty();
    }

    for (std::size_t b = 0; b < n; ++b) {
        // Bones that no playing clip names keep the values the pose already had.
        if (!pose::has_bit(masks_.animated, b)) continue;
        if (pose::has_bit(masks_.scaled, b) && b < pose.scales.size()) {
            pose.scales[b] = scaled(buffers.scales[b], pose.unit, false);
        }
        if (pose::has_bit(masks_.rotated, b) && b < pose.rotations.size()) pose.rotations[b] = buffers.rotations[b];
        if (pose::has_bit(masks_.translated, b)) {
            pose.translations[b] = scaled(buffers.translations[b], pose.unit, false);
        }
    }
    // Replaces the whole set, with bones that have no track visible. When no playing clip has a
    // visibility track, the pose keeps its earlier one.
    if (vis_changed) pose.visible = visible_;
}

}  // namespace zvk_anim::play
