#pragma once
// A skeleton's animation state per bone rather than as matrices: optional
// rotations (Euler angles), translations, scales, visibility, face-morph
// weights and the extent of what plays; and the two steps that combine one
// clip into a pose, `bones` for bone channels and `morphs` for morph tracks.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zvk_anim/clip.hpp"

namespace zvk_anim::pose {

using F3 = std::array<float, 3>;

// Blend kinds: each a single bit, read by `bones` and `morphs`.
inline constexpr std::uint32_t kReplace = 1;  // morphs: set
inline constexpr std::uint32_t kBlend = 2;
inline constexpr std::uint32_t kAdd = 4;
inline constexpr std::uint32_t kPerBone = 8;  // bones only

struct Pose {
    std::vector<std::optional<F3>> rotations;  // absent: the rig's bind rotation
    std::vector<F3> translations;              // its length is the bone count
    std::vector<F3> scales;
    std::vector<bool> visible;
    std::vector<std::vector<float>> morphs;  // group g belongs to bone g
    std::vector<std::optional<F3>> base_rotations;
    std::optional<std::array<float, 6>> bounds;
    F3 unit{1, 1, 1};

    Pose() = default;
    // One weight group per count, each of that many zeros.
    Pose(std::vector<F3> translations, std::vector<F3> scales, std::span<const std::size_t> morph_counts);

    // Between `other` (w = 0) and this pose (w = 1); angles take the shorter arc.
    Pose blend(const Pose& other, float w) const;
    // Moves every morph weight towards 0 by `amount`.
    void decay_morphs(float amount);
};

// Scratch of the playback, sized to the bone count in all four lists.
struct Buffers {
    std::vector<F3> rotations;
    std::vector<F3> translations;
    std::vector<F3> scales;
    std::vector<bool> written;
};

// Writes the clip's bone channels sampled at frame `t` into the buffers:
// a bone's first write stores, later ones combine by `kind` with `weight`
// (or, for kPerBone, the bone's entry of `per_bone` when it has one).
void bones(const Clip& clip, std::uint32_t kind, std::span<const float> per_bone, float weight, Buffers& buffers,
           float t);
// A set of channel bones: a channel names its bone with 8 bits, so 256 bits
// hold every bone a channel can name. Bit b is bit b % 64 of word b / 64.
using BoneSet = std::array<std::uint64_t, 4>;

inline bool has_bone(const BoneSet& set, std::size_t b) { return ((set[b / 64] >> (b % 64)) & 1) != 0; }
inline void add_bone(BoneSet& set, std::size_t b) { set[b / 64] |= std::uint64_t{1} << (b % 64); }

// A clip's bone channels laid out for sampling: the keys and frames of all
// channels in one list each, so that a frame's samples read memory in order.
struct Packed {
    struct Channel {
        std::uint32_t first = 0;  // position of its first key
        std::uint32_t keys = 0;   // none: it samples as zeros
        std::uint32_t times = 0;  // position of its first frame; channels share equal frame lists
        std::uint8_t bone = 0;
    };
    std::array<std::vector<Channel>, 3> channels;  // rotations, translations, scales; keyless ones left out
    std::array<BoneSet, 3> bones{};                 // the bones of `channels`, per kind
    std::vector<std::array<double, 3>> keys;
    std::vector<std::uint32_t> times;
    std::uint32_t end_frame = 0;
    // The largest key magnitude; infinity when a key is not finite or a
    // channel's first two keys share a frame (sampling between them divides
    // by zero).
    double key_bound = 0;
};

Packed pack(const Clip& clip);

// `bones` of the clip through its packing, skipping what provably leaves no trace: a
// combination that keeps the stored value (weight 0, or a kind that does not
// combine) and, per kind, the bones of `replaced_later`, whose value a later
// clip replaces; only their written flag is set. The result is the same to
// the bit.
void bones(const Clip& source, const Packed& clip, std::uint32_t kind, std::span<const float> per_bone, float weight,
           Buffers& buffers, float t, const std::array<BoneSet, 3>& replaced_later);

// Combines the clip's morph tracks sampled at frame `t` into the pose's weights.
void morphs(const Clip& clip, std::uint32_t kind, Pose& pose, float t, float w);

}  // namespace zvk_anim::pose
