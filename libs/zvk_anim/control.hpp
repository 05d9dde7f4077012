#pragma once
// The animation controller that animates one character: named clips of the
// character's sets are played on numbered slots (base motion, upper body,
// face, prop ...), each slot holding a small stack of pooled records that own
// one playback layer each. A cross-fade is a second record whose weight rises
// from 0 to 1 over 500 ms; whole slots fade in and out. Each update reports
// fired triggers, ends of clips that the owner listens to, and slot
// transitions.
//
// Slot and record numbers are checked: an operation given one that does not
// exist does nothing. Single-threaded: a controller belongs to one owner.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zvk_anim/play.hpp"
#include "zvk_anim/pose.hpp"
#include "zvk_anim/trigger.hpp"
#include "zvk_formats/btf.hpp"
#include "zvk_formats/fas.hpp"
#include "zvk_formats/util.hpp"

namespace zvk_anim::control {

// Clip ids: bits 0-6 the set, 7-17 the clip in the set, 18-31 all ones.
inline constexpr std::uint32_t kNotFound = 0xFFFFFFFF;
inline constexpr std::uint32_t clip_number(std::uint32_t id) { return (id >> 7) & 0x7FF; }

// Play modes.
inline constexpr std::uint8_t kCrossFade = 0;
inline constexpr std::uint8_t kQueue = 1;
inline constexpr std::uint8_t kReplace = 2;

// Slot states.
inline constexpr std::uint32_t kIdle = 1;
inline constexpr std::uint32_t kStarted = 2;
inline constexpr std::uint32_t kCrossFading = 3;
inline constexpr std::uint32_t kPlaying = 4;

// Fades of records and slots.
inline constexpr std::uint32_t kSteady = 0;
inline constexpr std::uint32_t kRising = 1;
inline constexpr std::uint32_t kFalling = 2;

// What a transition reports.
inline constexpr std::uint32_t kWasStarted = 0;
inline constexpr std::uint32_t kCrossFaded = 1;
inline constexpr std::uint32_t kFadedIn = 2;
inline constexpr std::uint32_t kFadedOut = 3;

struct SetClip {
    std::optional<std::string> name;
    std::shared_ptr<const play::ClipData> clip;
    std::int32_t first = 0;
    std::int32_t last = 0;
    float fps = 0;
};

struct Record {
    std::optional<std::size_t> slot;  // kept when the record is released
    std::size_t layer = 0;
    std::size_t queued = 0;
    std::uint32_t clip = kNotFound;
    float weight = 0;
    std::uint32_t fade = kSteady;
};

struct Listener {
    std::uint32_t key = 0;
    std::uint32_t id = 0;
};

struct Slot {
    std::vector<std::size_t> records;  // oldest first
    std::array<std::optional<Listener>, 8> listeners;
    std::uint32_t state = kIdle;
    std::uint32_t mode = 1;   // 1: the bottom record replaces, newer ones blend; 2: all blend
    float xfade_rate = 0;     // weight per millisecond
    float weight = 1;
    std::uint32_t fade = kSteady;
    float fade_rate = 0;      // weight per millisecond
};

struct Ended {
    std::size_t slot = 0;
    std::uint32_t key = 0;
    std::uint32_t id = 0;
    std::uint32_t flags = 0;

    bool operator==(const Ended&) const = default;
};

struct Transition {
    std::size_t slot = 0;
    std::uint32_t what = 0;

    bool operator==(const Transition&) const = default;
};

using Event = std::variant<trigger::Fired, Ended, Transition>;

struct Found {
    std::uint32_t id = kNotFound;
    std::int32_t first = 0;
    std::int32_t last = 0;
    float fps = 0;
};

// Asks `play` to put a listener for the played clip at `place` (of 8).
struct Listen {
    std::uint32_t key = 0;
    std::size_t place = 0;
};

struct Control {
    play::State state;
    std::vector<std::vector<SetClip>> sets;  // the set number is the position
    std::vector<Record> records;
    std::vector<std::size_t> free;  // first in, first out
    std::vector<Slot> slots;
    std::optional<pose::Pose> pose;  // while present, every step evaluates into it

    Control(std::size_t slot_count, std::size_t records_per_slot);

    std::optional<Found> find(std::string_view name) const;
    // Length in seconds.
    std::optional<float> seconds(std::string_view name) const;
    // Returns the clip id, kNotFound for a name no set holds.
    std::uint32_t play(std::string_view name, std::uint32_t flags, std::uint8_t mode, std::size_t slot, float speed,
                       float start, std::optional<Listen> listen);
    void play_on(std::size_t record, std::uint32_t id, std::uint32_t flags, float speed, float start);
    std::optional<std::size_t> take(std::size_t slot);
    void attach(std::size_t slot, std::size_t record);
    void release(std::size_t slot, std::size_t record);
    void release_all(std::size_t slot);
    void fade_in(std::size_t slot, std::uint32_t ms);
    void fade_out(std::size_t slot, std::uint32_t ms);
    void set_mode(std::size_t slot, std::uint32_t mode);
    void set_speed(std::size_t slot, float speed);
    void update_slots(std::vector<Event>& events, float ms);
    void step(std::vector<Event>& events, float seconds);

    std::uint32_t handle(std::size_t record) const;

private:
    void refresh(std::size_t record);
    void start_fade(std::size_t slot, std::uint32_t fade, std::uint32_t ms);
    std::optional<std::size_t> weakest(std::size_t slot) const;

    // Scratch reused across updates.
    std::vector<play::Ended> ended_;
    std::vector<trigger::Fired> fired_;
    std::vector<std::size_t> list_;
};

// The clip table of a set, with each clip's triggers from the set's trigger
// list file; the first clip decoding error otherwise.
zvk_formats::util::Result<std::vector<SetClip>> decode_set(const zvk_formats::fas::Fas& set,
                                                           const zvk_formats::btf::Btf* triggers,
                                                           const zvk_formats::fas::Sfa* streamed);

// The front end's puppet: a controller whose slot 1 wanders at random in and
// out over slot 0.
struct Character {
    Control control{13, 2};
    float wander = 0.1f;
    float wander_target = 0.1f;
    float wander_speed = 0.2f;
    float fade = 0;
    float fade_target = 0;
    float fade_rate = 0;

    Character();
    void update(std::uint32_t& seed, std::vector<Event>& events, float ms);
};

}  // namespace zvk_anim::control
