#pragma once
// One player's flight animation: a controller of 13 slots over the player's
// clip set. Slots 0-2 blend hover, fly and turn by speed and banking; 3-5
// play the one-shot sequences asked for (throws, catches, hits) and the
// flyer's own boost and brake moves; 6 is the cape; 7-9 the hair and 10-12
// the broom tail, each a cycle plus up/down and side swishes.
//
// The match scene calls `tick` once per simulation tick, `event` for each
// animation request and `update` before each drawn frame in steps of at most
// 1/24 s. Single-threaded: a flyer belongs to one player of one scene.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zvk_anim/control.hpp"
#include "zvk_anim/pose.hpp"
#include "zvk_game/flyer/tunings.hpp"

namespace zvk_game::flyer {

using Vec3d = std::array<double, 3>;

// One clip request.
struct Clip {
    std::string name;
    float speed = 1.0f;
    float start = 0.0f;  // frame

    bool operator==(const Clip&) const = default;
};

// Sequence states.
inline constexpr std::uint8_t kPlaying = 0;
inline constexpr std::uint8_t kFadingIn = 1;
inline constexpr std::uint8_t kFinished = 2;
inline constexpr std::uint8_t kFadingOut = 3;

// The sequence running in one event slot.
struct EventSlot {
    std::vector<Clip> clips;
    std::size_t index = 0;
    float elapsed = 0;  // ms since the current clip began
    float length = 0;   // ms of the current clip
    std::uint8_t state = kFadingIn;

    bool busy() const { return state != kFinished; }
    bool operator==(const EventSlot&) const = default;
};

// Swishes of the hair or the broom tail; values and targets -1 to 1.
struct Swish {
    std::optional<std::size_t> ud_row;
    std::optional<std::size_t> side_row;
    float ud_target = 0;
    float ud = 0;
    float side_target = 0;
    float side = 0;

    bool operator==(const Swish&) const = default;
};

// Base-layer fade states.
inline constexpr std::uint8_t kSteady = 0;
inline constexpr std::uint8_t kLayerIn = 1;
inline constexpr std::uint8_t kLayerOff = 2;
inline constexpr std::uint8_t kLayerOut = 3;

// Motions.
inline constexpr std::uint8_t kReturning = 0;
inline constexpr std::uint8_t kCruising = 1;
inline constexpr std::uint8_t kBraking = 2;
inline constexpr std::uint8_t kArenaMove = 3;

using Triggers = std::vector<zvk_anim::control::Event>;

struct Flyer {
    std::uint8_t kind = 0;
    std::uint8_t variant = 0;
    float speed_scale = 1.0f;
    zvk_anim::control::Control control{13, 2};
    std::optional<std::size_t> turn_row;
    float hover = 1.0f;
    float fly = 0;
    float turn = 0;
    float turn_last = 0;
    std::array<std::uint8_t, 3> fades{};
    float blend = 0;
    float bank = 0;
    std::optional<float> prev_speed;
    std::optional<Vec3d> prev_heading;
    std::array<std::optional<EventSlot>, 3> events;
    std::size_t last_event_slot = 3;
    bool event_active = false;
    std::uint8_t motion = kCruising;
    std::uint32_t brake_cooldown = 0;
    bool cape_braking = false;
    Swish hair;
    Swish broom;

    // `kind` 0 keepers and chasers, 1 the seeker, 2 beaters.
    Flyer(std::vector<zvk_anim::control::SetClip> clips, zvk_anim::pose::Pose pose, std::uint8_t kind,
          const Tunings& tunings);

    // `side` is (heading z, 0, -heading x); `boost` the seeker's in the race.
    void tick(const Vec3d& velocity, const Vec3d& side, const Vec3d& heading, bool holds_ball, bool boost,
              const Tunings& tunings);
    // Starts a sequence; false, with nothing changed, when it is empty, its
    // first clip is not in the set or all three event slots are busy.
    bool event(const std::vector<Clip>& clips, std::int32_t fade_in, const Tunings& tunings);
    // Advances by `dt` seconds; fired triggers are appended to `triggers`.
    void update(const Tunings& tunings, Triggers& triggers, float dt);

    void start_flying();
    void cape(bool braking);
    void play(std::size_t slot, const Clip& clip, std::uint32_t flags);
    // Milliseconds the clip lasts from its start frame at its speed.
    float length(const Clip& clip) const;
    void swish_slots(Swish& swish, std::size_t ud_slot, std::size_t side_slot, const std::array<std::size_t, 4>& rows);

    bool any_busy() const;
};

}  // namespace zvk_game::flyer
