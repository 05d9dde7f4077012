#pragma once
// Clip triggers: the named moments of each clip, and the trigger book that
// the playback state keeps for everything that plays. Clips that play at once
// with the same trigger name share entries, whose time is blended from the
// clips' times by the layer weights, so a footstep fires once while a run
// cross-fades into a sprint.
//
// The book only reads the playback state (channel times, speeds, layer blend
// kinds and weights, the layer order); it is owned by one state and used on
// that state's thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zvk_formats/btf.hpp"

namespace zvk_anim::play {
struct State;
}

namespace zvk_anim::trigger {

// One named trigger of a clip with all its times (seconds from the clip's
// first frame).
struct TriggerList {
    std::vector<float> times;
    std::optional<std::string> name;

    static std::vector<TriggerList> from_btf(std::span<const zvk_formats::btf::Trigger> triggers);
};

// One clip's contribution to an entry; its frame is first + t × fps.
struct Instance {
    std::size_t layer = 0;
    float t = 0;
    std::uint32_t handle = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    float fps = 0;
};

struct Entry {
    std::vector<Instance> instances;  // never empty, bottom layer first
    float time = 0;  // in frames of the first instance's channel
    bool fired = false;
    bool due = false;
};

struct Set {
    std::vector<Entry> entries;  // ascending time
    std::optional<std::string> key;   // the name in ASCII lower case
    std::optional<std::string> name;  // as the creating list wrote it
};

struct Fired {
    std::optional<std::string> name;
    std::uint32_t handle = 0;
    float delay = 0;  // seconds since the moment

    bool operator==(const Fired&) const = default;
};

struct Triggers {
    std::vector<std::optional<Set>> sets;  // an empty place is reused first

    void install(const play::State& state, const TriggerList& list, std::size_t layer, std::uint32_t handle,
                 std::int32_t first, std::int32_t last, float fps, bool separate);
    void remove(const play::State& state, const std::optional<std::string>& key, std::uint32_t handle);
    // Seconds until the earliest entry that has not fired; the largest finite
    // float when there is none.
    float next_time(const play::State& state) const;
    void mark_due(const play::State& state, float m, float r);
    void fire(const play::State& state, std::vector<Fired>& fired);
    // Marks the entries passed over by a jump of the channel from `from` to `to` frames.
    void seek(const play::State& state, std::uint32_t handle, float from, float to);
    void reweigh(const play::State& state, std::size_t layer);
    // Re-sorts every entry's instances by the layers' positions in the order.
    void reorder(const play::State& state);
    // The channel's clip wrapped: its entries may fire again.
    void rearm(std::uint32_t handle);
};

// Adds an instance to an entry, keeping the instances in layer order.
void attach(const play::State& state, Entry& entry, const Instance& instance);
// Recomputes the entry's time from its instances; true when it changed.
bool recompute(const play::State& state, Entry& entry);
// For each time of the new clip, the entry of `set` it is paired with. The
// counts must differ.
std::vector<std::optional<std::size_t>> match_times(const play::State& state, const Set& set,
                                                    const TriggerList& list, std::uint32_t handle,
                                                    std::int32_t first, float fps);

}  // namespace zvk_anim::trigger
