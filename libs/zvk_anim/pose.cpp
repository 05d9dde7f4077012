#include "zvk_anim/pose.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "zvk_core/cast.hpp"

namespace zvk_anim::pose {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTau = 6.2831855f;

// The difference of two angles brought into [-pi, pi).
float wrap(float x) {
    float m = std::fmod(x + kPi, kTau);
    if (m < 0) m += kTau;
    return m - kPi;
}

// Out of line on purpose: with two NaN operands, which one an operation
// passes on depends on the order the compiler gave it, so every path that
// may meet them combines through this one copy.
[[gnu::noinline]] F3 combine(std::uint32_t kind, const F3& target, const F3& value, float w, bool& changed) {
    F3 out = target;
    changed = true;
    for (std::size_t c = 0; c < 3; ++c) {
        switch (kind) {
            case kReplace: out[c] = value[c]; break;
            case kBlend:
            case kPerBone: out[c] = target[c] * (1 - w) + value[c] * w; break;
            case kAdd: out[c] = target[c] + value[c] * w; break;
            default: changed = false; break;
        }
    }
    return out;
}

}  // namespace

Pose::Pose(std::vector<F3> t, std::vector<F3> s, std::span<const std::size_t> morph_counts)
    : rotations(t.size()),
      translations(std::move(t)),
      scales(std::move(s)),
      visible(translations.size(), true),
      base_rotations(translations.size()) {
    for (std::size_t n : morph_counts) morphs.emplace_back(n, 0.0f);
}

Pose Pose::blend(const Pose& other, float w) const {
    if (w >= 1) return *this;
    if (!(w >= 0)) w = 0;  // NaN too
    Pose out = *this;
    const std::size_t nr = std::min(rotations.size(), other.rotations.size());
    for (std::size_t i = 0; i < nr; ++i) {
        if (!rotations[i] || !other.rotations[i]) continue;
        for (std::size_t c = 0; c < 3; ++c) {
            const float o = (*other.rotations[i])[c];
            (*out.rotations[i])[c] = o + wrap((*rotations[i])[c] - o) * w;
        }
    }
    const auto lerp_list = [w](std::vector<F3>& dst, const std::vector<F3>& self, const std::vector<F3>& o) {
        const std::size_t n = std::min(self.size(), o.size());
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t c = 0; c < 3; ++c) dst[i][c] = o[i][c] + (self[i][c] - o[i][c]) * w;
        }
    };
    lerp_list(out.translations, translations, other.translations);
    lerp_list(out.scales, scales, other.scales);
    const std::size_t ng = std::min(morphs.size(), other.morphs.size());
    for (std::size_t g = 0; g < ng; ++g) {
        if (morphs[g].size() != other.morphs[g].size()) continue;
        for (std::size_t k = 0; k < morphs[g].size(); ++k) {
            const float o = other.morphs[g][k];
            out.morphs[g][k] = o + (morphs[g][k] - o) * w;
        }
    }
    return out;
}

void Pose::decay_morphs(float amount) {
    for (auto& group : morphs) {
        for (float& v : group) {
            if (v == 0) continue;
            if (std::fabs(v) <= amount) {
                v = 0;
            } else {
                v = v > 0 ? v - amount : v + amount;
            }
        }
    }
}

void bones(const Clip& clip, std::uint32_t kind, std::span<const float> per_bone, float weight, Buffers& buffers,
           float t) {
    const std::array<const std::vector<zvk_formats::fas::Channel>*, 3> channels{&clip.rotations, &clip.translations,
                                                                              &clip.scales};
    const std::array<std::vector<F3>*, 3> lists{&buffers.rotations, &buffers.translations, &buffers.scales};
    for (std::size_t k = 0; k < 3; ++k) {
        std::vector<F3>& list = *lists[k];
        for (const auto& ch : *channels[k]) {
            const std::size_t bone = ch.bone;
            if (bone >= buffers.written.size() || ch.keys.empty()) continue;
            const auto s = ch.sample(static_cast<double>(t), clip.end_frame);
            const F3 value{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
            // A buffer list shorter than `written` has no slot to fill.
            if (bone >= list.size()) continue;
            if (!buffers.written[bone]) {
                list[bone] = value;
                buffers.written[bone] = true;
                continue;
            }
            const float w = kind == kPerBone && bone < per_bone.size() ? per_bone[bone] : weight;
            bool changed = false;
            const F3 out = combine(kind, list[bone], value, w, changed);
            if (changed) list[bone] = out;
        }
    }
}

namespace {

// Whether every sample of channels whose keys are within `bound` is finite
// at frame t, narrowed to 32 bits. A sample interpolates two keys by
// x = (t - t0) / (t1 - t0) with whole frames t0 != t1 (up to 2^32), so
// |x| <= |t| + 2^32 and the sample is within (1 + 2|x|) * bound.
bool samples_finite(double bound, float t) {
    if (!std::isfinite(t)) return false;
    const double x = std::fabs(static_cast<double>(t)) + 4294967297.0;
    return bound * (1 + 2 * x) <= 1e38;  // below FLT_MAX with room for rounding
}

// Whether combining any finite value with weight 0 gives `target` back to the
// bit: target * 1 + value * 0 is target unless target is NaN (its payload) or
// -0 (-0 + +0 is +0).
bool keeps_at_zero(const F3& target) {
    bool keeps = true;
    for (float v : target) {
        // On the bits, without branches: not NaN and not -0.
        const auto u = std::bit_cast<std::uint32_t>(v);
        keeps &= (u & 0x7FFFFFFFu) <= 0x7F800000u && u != 0x80000000u;
    }
    return keeps;
}

using D3 = std::array<double, 3>;

D3 lerp(const D3& a, const D3& b, double x) {
    return {(1 - x) * a[0] + x * b[0], (1 - x) * a[1] + x * b[1], (1 - x) * a[2] + x * b[2]};
}

// Where `zvk_formats::fas::Channel::sample` takes a channel's value at t:
// between keys `from` and `to` by x, or key `from` itself. It depends only
// on the frames, so channels keyed at the same frames share it.
struct Where {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    double x = 0;
    bool between = false;
};

Where where(const std::uint32_t* times, std::size_t n, double t, std::uint32_t end_frame) {
    if (n == 1) return {};
    const auto f = zvk_core::saturating_cast<std::int64_t>(t);
    for (std::size_t k = 1; k < n; ++k) {
        if (static_cast<std::int64_t>(times[k]) > f) {
            const double t0 = times[k - 1];
            const double t1 = times[k];
            return {static_cast<std::uint32_t>(k - 1), static_cast<std::uint32_t>(k), (t - t0) / (t1 - t0), true};
        }
    }
    const std::uint32_t last = times[n - 1];
    const auto back = static_cast<std::uint32_t>(n - 1);
    if (last == end_frame) return {back, back, 0, false};
    return {back, 0, (t - last) / (static_cast<double>(end_frame) - last), true};
}

}  // namespace

Packed pack(const Clip& clip) {
    Packed p;
    p.end_frame = clip.end_frame;
    const std::array<const std::vector<zvk_formats::fas::Channel>*, 3> kinds{&clip.rotations, &clip.translations,
                                                                            &clip.scales};
    const double inf = std::numeric_limits<double>::infinity();
    std::optional<std::span<const std::uint32_t>> last_frames;
    std::uint32_t last_first = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        for (const auto& ch : *kinds[k]) {
            if (ch.keys.empty()) continue;
            Packed::Channel c{static_cast<std::uint32_t>(p.keys.size()), 0, 0, ch.bone};
            // Fewer frames than keys samples as zeros.
            if (ch.times.size() >= ch.keys.size()) {
                c.keys = static_cast<std::uint32_t>(ch.keys.size());
                p.keys.insert(p.keys.end(), ch.keys.begin(), ch.keys.end());
                // Channels are mostly keyed at the frames of the one before.
                const auto frames = std::span(ch.times).first(c.keys);
                const bool same = last_frames && last_frames->size() == frames.size() &&
                                  std::equal(frames.begin(), frames.end(), last_frames->begin());
                if (!same) {
                    last_first = static_cast<std::uint32_t>(p.times.size());
                    p.times.insert(p.times.end(), frames.begin(), frames.end());
                    last_frames = frames;
                }
                c.times = last_first;
                if (c.keys >= 2 && ch.times[0] == ch.times[1]) p.key_bound = inf;
                for (const auto& key : ch.keys) {
                    for (double v : key) {
                        const double m = std::fabs(v);
                        p.key_bound = m <= std::numeric_limits<double>::max() ? std::max(p.key_bound, m) : inf;
                    }
                }
            }
            p.channels[k].push_back(c);
            add_bone(p.bones[k], c.bone);
        }
    }
    return p;
}

namespace {

constexpr std::uint32_t kAnyKind = 0xFFFFFFFF;

constexpr bool combines(std::uint32_t kind) {
    return kind == kReplace || kind == kBlend || kind == kAdd || kind == kPerBone;
}

// The packed bone steps of one blend kind, so that the kind's arithmetic is
// chosen once per clip rather than per value; `Kind` 0 stands for every kind
// that does not combine. Each combination is the very expression of
// `combine`, which gives the same bits while no operation meets two NaNs:
// with finite samples and a finite weight only the stored value may be NaN,
// so other weights go through `combine` itself (`Kind` kAnyKind, with `kind`).
template <std::uint32_t Kind>
void apply_packed(const Packed& clip, std::uint32_t kind, std::span<const float> per_bone, float weight,
                  Buffers& buffers, float t, const std::array<BoneSet, 3>& replaced_later) {
    const std::array<std::vector<F3>*, 3> lists{&buffers.rotations, &buffers.translations, &buffers.scales};
    const std::size_t count = buffers.written.size();
    Where at;
    std::uint32_t at_times = 0;
    std::uint32_t at_keys = 0;  // none yet
    for (std::size_t k = 0; k < 3; ++k) {
        F3* list = lists[k]->data();
        const std::size_t size = lists[k]->size();
        const BoneSet& replaced = replaced_later[k];
        for (const Packed::Channel& ch : clip.channels[k]) {
            const std::size_t bone = ch.bone;
            // A buffer list shorter than `written` has no slot to fill.
            if (bone >= count || bone >= size) continue;
            const bool written = buffers.written[bone];
            if (has_bone(replaced, bone)) {
                buffers.written[bone] = true;
                continue;
            }
            const float w = Kind == kPerBone && bone < per_bone.size() ? per_bone[bone] : weight;
            if (written) {
                if constexpr (Kind == kAnyKind) {
                    if (!combines(kind)) continue;
                    if (kind != kReplace && w == 0 && keeps_at_zero(list[bone])) continue;
                } else if constexpr (Kind == 0) {
                    continue;
                } else if constexpr (Kind != kReplace) {
                    if (w == 0 && keeps_at_zero(list[bone])) continue;
                }
            }
            D3 s{0, 0, 0};
            if (ch.keys != 0) {
                if (ch.times != at_times || ch.keys != at_keys) {
                    at = where(clip.times.data() + ch.times, ch.keys, static_cast<double>(t), clip.end_frame);
                    at_times = ch.times;
                    at_keys = ch.keys;
                }
                const D3* keys = clip.keys.data() + ch.first;
                s = at.between ? lerp(keys[at.from], keys[at.to], at.x) : keys[at.from];
            }
            const F3 value{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
            F3& target = list[bone];
            if (!written) {
                target = value;
                buffers.written[bone] = true;
                continue;
            }
            if constexpr (Kind == kAnyKind) {
                bool changed = false;
                const F3 out = combine(kind, target, value, w, changed);
                if (changed) target = out;
            } else if constexpr (Kind == kReplace) {
                target = value;
            } else if constexpr (Kind == kAdd) {
                for (std::size_t c = 0; c < 3; ++c) target[c] = target[c] + value[c] * w;
            } else if constexpr (Kind == kBlend || Kind == kPerBone) {
                for (std::size_t c = 0; c < 3; ++c) target[c] = target[c] * (1 - w) + value[c] * w;
            }
        }
    }
}

}  // namespace

void bones(const Clip& source, const Packed& clip, std::uint32_t kind, std::span<const float> per_bone, float weight,
           Buffers& buffers, float t, const std::array<BoneSet, 3>& replaced_later) {
    // A sample that may not be finite is taken as the channel takes it: which
    // NaN comes out of an interpolation depends on its exact operations.
    if (!samples_finite(clip.key_bound, t)) {
        bones(source, kind, per_bone, weight, buffers, t);
        return;
    }
    if (!std::isfinite(weight) || (kind == kPerBone && !per_bone.empty())) {
        apply_packed<kAnyKind>(clip, kind, per_bone, weight, buffers, t, replaced_later);
        return;
    }
    switch (kind) {
        case kReplace: apply_packed<kReplace>(clip, kind, per_bone, weight, buffers, t, replaced_later); break;
        case kBlend: apply_packed<kBlend>(clip, kind, per_bone, weight, buffers, t, replaced_later); break;
        case kAdd: apply_packed<kAdd>(clip, kind, per_bone, weight, buffers, t, replaced_later); break;
        case kPerBone: apply_packed<kPerBone>(clip, kind, per_bone, weight, buffers, t, replaced_later); break;
        default: apply_packed<0>(clip, kind, per_bone, weight, buffers, t, replaced_later); break;
    }
}

void morphs(const Clip& clip, std::uint32_t kind, Pose& pose, float t, float w) {
    const std::size_t bone_count = pose.translations.size();
    for (const auto& track : clip.morph_tracks) {
        if (track.group >= bone_count) continue;
        const auto value = track.sample(t);
        if (!value) continue;
        if (pose.morphs.size() < bone_count) pose.morphs.resize(bone_count);
        std::vector<float>& group = pose.morphs[track.group];
        if (group.size() <= track.target) group.resize(std::size_t{track.target} + 1, 0.0f);
        float& weight = group[track.target];
        switch (kind) {
            case kReplace: weight = *value * w; break;
            case kBlend: weight = weight * (1 - w) + *value * w; break;
            case kAdd: weight = weight + *value * w; break;
            default: break;
        }
    }
}

}  // namespace zvk_anim::pose
