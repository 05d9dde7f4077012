#pragma once
// The clock of the animation runtime: layers of channels, each playing a queue
// of clips at a speed, forwards or backwards, looping, holding or ending. A
// step is cut into sub-steps at every clip end and every due trigger, so each
// event is handled at the moment it happens; clip ends are reported to the
// owner and the trigger book follows what plays. `evaluate` combines what the
// layers play into a pose.
//
// Single-threaded: a state belongs to one controller and is used on the thread
// that updates it. Stepping and evaluating allocate nothing once the scratch
// space has grown, except when a clip comes to the front and installs its
// triggers, or is evaluated for the first time without its packing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zvk_anim/clip.hpp"
#include "zvk_anim/masks.hpp"
#include "zvk_anim/pose.hpp"
#include "zvk_anim/trigger.hpp"

namespace zvk_anim::play {

// Handle bits: 0-17 the clip part (set number, clip number), 18-24 the layer,
// 25-31 the channel within the layer.
inline constexpr std::uint32_t kNoClip = 0x3FFFF;
inline constexpr std::uint32_t kClipPart = 0x3FFFF;

// Entry flags given by callers.
inline constexpr std::uint32_t kLoop = 0x1;
inline constexpr std::uint32_t kReverse = 0x2;
inline constexpr std::uint32_t kHold = 0x4;
inline constexpr std::uint32_t kSeparate = 0x20;
inline constexpr std::uint32_t kSeek = 0x40;
// The state's own bookkeeping.
inline constexpr std::uint32_t kEndsNow = 0x08000000;
inline constexpr std::uint32_t kParked = 0x10000000;  // wrapped without length: held for the rest of the step
inline constexpr std::uint32_t kFinished = 0x20000000;
inline constexpr std::uint32_t kReachedEnd = 0x40000000;
inline constexpr std::uint32_t kEndPending = 0x80000000;

inline constexpr std::uint32_t handle_of(std::size_t layer, std::size_t channel) {
    return static_cast<std::uint32_t>(((channel & 0x7F) << 25) | ((layer & 0x7F) << 18)) | kNoClip;
}
inline constexpr std::size_t layer_of(std::uint32_t handle) { return (handle >> 18) & 0x7F; }
inline constexpr std::size_t channel_of(std::uint32_t handle) { return (handle >> 25) & 0x7F; }

// One decoded clip of a set with its trigger lists; shared and immutable.
struct ClipData {
    std::vector<trigger::TriggerList> triggers;
    std::optional<Clip> clip;  // absent: plays its time line and triggers, poses nothing
    // `pose::pack` of the clip, made with it; without it each playback packs
    // the clip for itself.
    std::optional<pose::Packed> packed;
};

struct Entry {
    bool notify = false;
    std::uint32_t owner = 0;
    std::shared_ptr<const ClipData> clip;
    std::uint32_t flags = 0;
    float speed = 0;  // multiplier of fps; negative plays backwards
    std::int32_t first = 0;
    std::int32_t last = 0;
    float fps = 0;
    std::uint32_t clip_id = 0;
};

struct Channel {
    std::vector<Entry> entries;  // the first plays, the others wait
    std::uint32_t handle = 0;
    float time = 0;  // frames
};

struct Layer {
    std::vector<Channel> channels;
    std::uint32_t blend = 0;  // blend kind of pose.hpp
    float weight = 0;
};

struct Ended {
    std::uint32_t owner = 0;
    std::uint32_t id = 0;  // the clip part with the channel's layer and channel bits
    std::uint32_t flags = 0;

    bool operator==(const Ended&) const = default;
};

// One clip that plays, bottom layer first.
struct Playing {
    std::size_t layer = 0;
    float time = 0;
    std::shared_ptr<const ClipData> clip;  // holds a decoded clip
};

struct State {
    std::vector<Layer> layers;
    std::vector<std::size_t> order;  // evaluation and service order, bottom first
    trigger::Triggers triggers;
    pose::Buffers buffers;
    std::optional<std::pair<std::uint16_t, float>> morph_reset;  // (group, amount)

    std::size_t add_layer();
    void play(std::uint32_t handle, std::uint32_t flags, std::int32_t first, std::int32_t last, float fps,
              std::uint32_t clip_id, bool notify, float speed, std::uint32_t owner,
              std::shared_ptr<const ClipData> clip, pose::Pose* pose);
    void step(pose::Pose* pose, std::vector<Ended>& ended, std::vector<trigger::Fired>& fired, float dt);
    void stop(std::uint32_t handle);
    void move_before(std::size_t layer, std::optional<std::size_t> before);
    void start_triggers(std::uint32_t handle);
    void end_triggers(std::uint32_t handle);

    pose::Masks masks() const;
    void evaluate(pose::Pose& pose);
    std::vector<Playing> playing() const;

    // The channel a handle addresses, or null.
    Channel* channel(std::uint32_t handle);
    const Channel* channel(std::uint32_t handle) const;
    // Position of a layer in `order`; the order's length when it is missing.
    std::size_t position(std::size_t layer) const;

private:
    // Scratch reused across steps and evaluations.
    std::vector<std::size_t> order_copy_;
    pose::Masks masks_;
    pose::Masks layer_masks_;
    std::vector<bool> visible_;
    // Clips packed here because they came without; an entry whose clip has
    // gone no longer matches, so an address reused by another clip is safe.
    struct Packing {
        std::weak_ptr<const ClipData> clip;
        const ClipData* address = nullptr;
        std::shared_ptr<const pose::Packed> packed;
    };
    std::vector<Packing> packings_;
    const pose::Packed& packed_of(const std::shared_ptr<const ClipData>& clip);
    struct Item {
        const Channel* channel = nullptr;
        const Clip* clip = nullptr;
        const pose::Packed* packed = nullptr;
        std::uint32_t kind = 0;
        float weight = 0;
    };
    std::vector<Item> items_;
    std::vector<std::array<pose::BoneSet, 3>> replaced_;  // per item and kind
    double bound_of(const std::shared_ptr<const ClipData>& clip);
};

// Seconds until the channel's playing entry reaches its end; 0 when negative
// or undefined.
float end_time(const Channel& channel);

}  // namespace zvk_anim::play
