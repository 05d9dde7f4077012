#include "zvk_anim/pose.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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

F3 combine(std::uint32_t kind, const F3& target, const F3& value, float w, bool& changed) {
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
    for (float v : target) {
        if (std::isnan(v) || (v == 0 && std::signbit(v))) return false;
    }
    return true;
}

constexpr bool combines(std::uint32_t kind) {
    return kind == kReplace || kind == kBlend || kind == kAdd || kind == kPerBone;
}

bool in(const std::vector<std::uint32_t>* bits, std::size_t b) {
    return bits && b / 32 < bits->size() && (((*bits)[b / 32] >> (b % 32)) & 1) != 0;
}

void write_bones(const Clip& clip, std::uint32_t kind, std::span<const float> per_bone, float weight,
                 Buffers& buffers, float t, bool finite,
                 const std::array<const std::vector<std::uint32_t>*, 3>& replaced_later) {
    const std::array<const std::vector<zvk_formats::fas::Channel>*, 3> channels{&clip.rotations, &clip.translations,
                                                                              &clip.scales};
    const std::array<std::vector<F3>*, 3> lists{&buffers.rotations, &buffers.translations, &buffers.scales};
    for (std::size_t k = 0; k < 3; ++k) {
        std::vector<F3>& list = *lists[k];
        for (const auto& ch : *channels[k]) {
            const std::size_t bone = ch.bone;
            // A buffer list shorter than `written` has no slot to fill.
            if (bone >= buffers.written.size() || ch.keys.empty() || bone >= list.size()) continue;
            const bool written = buffers.written[bone];
            if (in(replaced_later[k], bone)) {
                buffers.written[bone] = true;
                continue;
            }
            const float w = kind == kPerBone && bone < per_bone.size() ? per_bone[bone] : weight;
            if (written) {
                if (!combines(kind)) continue;
                if (finite && kind != kReplace && w == 0 && keeps_at_zero(list[bone])) continue;
            }
            const auto s = ch.sample(static_cast<double>(t), clip.end_frame);
            const F3 value{static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
            if (!written) {
                list[bone] = value;
                buffers.written[bone] = true;
                continue;
            }
            bool changed = false;
            const F3 out = combine(kind, list[bone], value, w, changed);
            if (changed) list[bone] = out;
        }
    }
}

}  // namespace

void bones(const Clip& clip, std::uint32_t kind, std::span<const float> per_bone, float weight, Buffers& buffers,
           float t) {
    write_bones(clip, kind, per_bone, weight, buffers, t, false, {});
}

void bones(const Clip& clip, std::uint32_t kind, std::span<const float> per_bone, float weight, Buffers& buffers,
           float t, const Known& known) {
    write_bones(clip, kind, per_bone, weight, buffers, t, samples_finite(known.key_bound, t), known.replaced_later);
}

double key_bound(const Clip& clip) {
    double bound = 0;
    for (const auto* list : {&clip.rotations, &clip.translations, &clip.scales}) {
        for (const auto& ch : *list) {
            if (ch.keys.size() >= 2 && ch.times.size() >= 2 && ch.times[0] == ch.times[1]) {
                return std::numeric_limits<double>::infinity();
            }
            for (const auto& key : ch.keys) {
                for (double v : key) {
                    const double m = std::fabs(v);
                    if (!(m <= std::numeric_limits<double>::max())) return std::numeric_limits<double>::infinity();
                    bound = std::max(bound, m);
                }
            }
        }
    }
    return bound;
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
