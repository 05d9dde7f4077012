/*
 * Drives a flyer's animation through thirteen slots of one control: base layers in 0 to 2, moves
 * in 3 to 5, the cape in 6, hair in 7 to 9 and the broom tail in 10 to 12. tick turns velocity and
 * heading into blend and bank and decides on boost and brake moves; update advances those moves,
 * eases the weights and steps the control. They share blend, bank, the event slots, the layer
 * fades and motion. event starts a move and sends the base layers out; the end of the move in
 * update, or of braking in tick, brings them back.
 */
#include "zvk_game/flyer/flyer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "zvk_game/flyer/clips.hpp"

namespace zvk_game::flyer {

namespace {

namespace ctl = zvk_anim::control;

constexpr std::size_t kEventSlot0 = 3;
constexpr std::size_t kCapeSlot = 6;
constexpr std::size_t kHairSlot = 7;
constexpr std::size_t kBroomSlot = 10;
constexpr std::uint32_t kLoop = 1;
constexpr std::uint32_t kOnce = 4;

// A playback speed from the script that is not finite would turn every
// clip's time into NaN: such a script plays at the normal speed.
float playback_speed(const Tunings& t) {
    return std::isfinite(t.ANIM_GLOBAL_PLAYBACK_SPEED) ? t.ANIM_GLOBAL_PLAYBACK_SPEED : 1.0f;
}

// Clamped, NaN giving 0, so that no tuning carries NaN into the pose.
float clamp_or_zero(float v, float lo, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, lo, hi); }

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// At least 1, because a negative time from the script would wrap to a huge unsigned fade.
std::uint32_t fade_ms(std::int32_t ms) { return static_cast<std::uint32_t>(std::max(ms, 1)); }

double length3(const Vec3d& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double dot(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Moves `weight` towards `target` by at most `step`; a step or target
// from the script that would make the weight NaN or infinite leaves it.
bool approach(float& weight, float target, float step) {
    // True is returned once the weight sits on the target, which update takes as the end of a
    // fade. From 0.2 towards 1 with step 0.5, the first call gives 0.7 and false, the second 1 and
    // true.
    if (std::fabs(target - weight) <= step) {
        weight = target;
        return true;
    }
    const float moved = weight < target ? weight + step : weight - step;
    if (std::isfinite(moved)) weight = moved;
    return false;
}

}  // namespace

Flyer::Flyer(std::vector<ctl::SetClip> clips, zvk_anim::pose::Pose pose, std::uint8_t kind_, const Tunings& tunings)
    : kind(kind_), speed_scale(playback_speed(tunings)) {
    // The clips must be in place before the plays below, which look them up by name.
    control.sets.clear();
    control.sets.push_back(std::move(clips));
    control.pose = std::move(pose);
    for (std::size_t s = 0; s < 13; ++s) control.set_mode(s, s <= 6 ? 2 : 1);
    for (std::size_t s : {0, 1, 2, 7}) control.slots[s].weight = 1.0f;
    for (std::size_t s : {3, 4, 5}) control.slots[s].weight = 0.0f;
    // 0.8 is the target update computes for a blend of 0, so the hair begins at its resting swish
    // instead of swinging into it.
    hair.ud = 0.8f;
    hair.ud_target = 0.8f;
    start_flying();
    cape(false);
    play(kHairSlot, Clip{std::string(clip_name(8, kind, variant))}, kLoop);
    play(kBroomSlot, Clip{std::string(clip_name(13, kind, variant))}, kLoop);
}

void Flyer::play(std::size_t slot, const Clip& clip, std::uint32_t flags) {
    const float speed = clip.speed * speed_scale * speed_factor(clip.name);
    control.play(clip.name, flags, ctl::kReplace, slot, speed, clip.start, std::nullopt);
}

// The milliseconds the clip takes from its start frame at the speed play gives it; both must use
// the same speed product or sequences would advance at the wrong moment. A clip of 2 s at 30 fps
// has 60 frames, so start 15 leaves 1.5 s, and speed 0.5 makes that 3000 ms. An unknown clip gives
// 0, and the floor of 0.001 keeps the division away from zero.
float Flyer::length(const Clip& clip) const {
    float duration = control.seconds(clip.name).value_or(0.0f);
    if (const auto found = control.find(clip.name)) {
        const float frames = found->fps * duration;
        if (frames > 0) duration *= std::fmax(0.0f, 1.0f - clip.start / frames);
    }
    return duration * 1000.0f / std::fmax(clip.speed * speed_scale * speed_factor(clip.name), 0.001f);
}

void Flyer::start_flying() {
    play(0, Clip{std::string(clip_name(0, kind, variant))}, kLoop);
    play(1, Clip{std::string(clip_name(1, kind, variant))}, kLoop);
    // A last turn of exactly 0 takes the right-hand clip.
    const std::size_t row = turn_last < 0 ? 3 : 4;
    play(2, Clip{std::string(clip_name(row, kind, variant))}, kLoop);
    turn_row = row;
}

void Flyer::cape(bool braking) {
    const std::string_view name = clip_name(braking ? 7 : 6, kind, variant);
    control.play(name, braking ? kOnce : kLoop, ctl::kReplace, kCapeSlot, speed_scale * speed_factor(name), 0,
                 std::nullopt);
    // While this is set, update leaves the cape's speed alone, so the brake clip keeps the speed
    // given here.
    cape_braking = braking;
}

bool Flyer::any_busy() const {
    return std::any_of(events.begin(), events.end(), [](const auto& e) { return e && e->busy(); });
}

// Tries the three slots in a circle from the one after the last used: after 4 come 5, 3 and 4.
// When all are busy, the list is empty or its first clip is unknown, it returns false and has
// changed nothing. Later clips of the list are not checked.
bool Flyer::event(const std::vector<Clip>& clips, std::int32_t fade_in, const Tunings& tunings) {
    std::optional<std::size_t> candidate;
    std::size_t next = last_event_slot;
    for (int tries = 0; tries < 3; ++tries) {
        next = next >= 5 ? 3 : next + 1;
        const auto& e = events[next - kEventSlot0];
        if (!e || !e->busy()) {
            candidate = next;
            break;
        }
    }
    if (!candidate || clips.empty() || !control.find(clips.front().name)) return false;

    const std::uint32_t out = fade_ms(tunings.ANIM_EVENT_BLEND_TIME_MS);
    // Other moves still showing are faded out, so the new one takes over from them without a jump.
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto& e = events[i];
        if (kEventSlot0 + i == *candidate || !e || (e->state != kPlaying && e->state != kFadingIn)) continue;
        e->state = kFadingOut;
        control.fade_out(kEventSlot0 + i, out);
    }

    last_event_slot = *candidate;
    // The slot may keep a weight from its last move; it starts from 0 so that the fade in is
    // visible.
    control.slots[*candidate].weight = 0.0f;
    play(*candidate, clips.front(), kOnce);
    control.fade_in(*candidate, fade_ms(fade_in));

    for (std::uint8_t& f : fades) {
        if (f < kLayerOff) f = kLayerOut;
    }
    event_active = true;
    if (is_brake(clips.front().name)) cape(true);

    EventSlot slot;
    slot.clips = clips;
    slot.length = length(clips.front());
    slot.state = kFadingIn;
    events[*candidate - kEventSlot0] = std::move(slot);
    return true;
}

void Flyer::tick(const Vec3d& velocity, const Vec3d& side, const Vec3d& heading, bool holds_ball, bool boost,
                 const Tunings& tunings) {
    // 1. The Lobbet changes the base clips unless a move plays.
    const std::uint8_t holds = holds_ball ? 1 : 0;
    if (holds != variant) {
        variant = holds;
        // During a move the new variant is just stored; start_flying picks it up when the base
        // layers come back.
        if (!any_busy()) start_flying();
    }

    // 2. Speed and its change.
    const auto speed = static_cast<float>(length3(velocity));
    // The change per call, not per second, so the thresholds below depend on how often tick runs.
    // The first call has no earlier speed and counts as no change.
    const float dv = prev_speed ? speed - *prev_speed : 0.0f;

    // 3. Speed blend.
    const float h = tunings.FLYING_POSITION_BLEND_FACTOR_VELOCITY_DAMPER;
    // Speed 20 gives full blend, and gaining speed raises the target: at speed 10 with dv 0.55,
    // 0.5 is doubled to 1. The damper h is the share of the old blend that is kept.
    float target = speed * 0.05f;
    if (dv > 0.05f) target *= (dv - 0.05f) * 2.0f + 1.0f;
    target = clamp_or_zero(target, 0.0f, 1.0f);
    blend = clamp_or_zero(target * (1.0f - h) + blend * h, 0.0f, 1.0f);

    // 4. Banking.
    const double d = dot(side, prev_heading ? *prev_heading : heading);
    const float b = clamp_or_zero(static_cast<float>(d) * tunings.BANKING_ROLL_FACTOR * 4.0f, -1.0f, 1.0f);
    bank = clamp_or_zero(h * bank - b * (1.0f - h), -1.0f, 1.0f);

    const std::vector<Clip> boost_move{Clip{std::string(clip_name(2, kind, variant))}};

    // 5. The seeker's boost in the race.
    if (boost && !any_busy()) event(boost_move, 200, tunings);

    // A lambda, so that its early returns skip the remaining decisions but still reach the two
    // assignments after it; without them the next tick would compare against stale speed and
    // heading.
    [&] {
        // 6. The arena's move runs to its end.
        if (motion == kArenaMove) {
            if (any_busy()) return;
            // Not kCruising, so the branch further down restores the base layers once the flyer is
            // not braking.
            motion = kReturning;
        }

        // 7.
        const std::uint32_t old_cooldown = brake_cooldown;
        if (brake_cooldown > 0) --brake_cooldown;

        // 8. Fast enough to show the boost.
        if (speed > 25.0f * tunings.BOOST_VEL_FACTOR) {
            if (!any_busy()) event(boost_move, 200, tunings);
            return;
        }

        // 9. Braking.
        const bool braking = motion == kBraking
                                 ? dv < -0.01f && speed >= 10.0f * tunings.MIN_BRAKING_VEL_FACTOR
                                 : dv < tunings.MIN_BRAKING_DECCEL && speed >= 20.0f * tunings.MIN_BRAKING_VEL_FACTOR;
        // Starting and continuing have different limits, so braking does not flicker: with a speed
        // factor of 1 it needs a speed of 20 to begin but goes on down to 10 while speed still
        // falls.
        if (braking) {
            if (motion != kBraking && old_cooldown < 2) {
                if (std::fabs(bank) < 0.2f) {
                    const std::vector<Clip> brake{Clip{std::string(clip_name(5, kind, variant))}};
                    if (event(brake, tunings.ANIM_EVENT_BLEND_TIME_MS, tunings)) motion = kBraking;
                }
                // Set even when banking or a busy slot prevented the move. The old count must be
                // below 2, so the next attempt comes on the eighth tick after this one at the
                // earliest.
                brake_cooldown = 8;
            }
        } else if (motion != kCruising) {
            // Restarted only if some layer had reached kLayerOff; otherwise the clips run on,
            // since a restart would make them jump.
            if (std::any_of(fades.begin(), fades.end(), [](std::uint8_t f) { return f >= kLayerOff; }))
                start_flying();
            fades = {};
            if (cape_braking) cape(false);
            const std::uint32_t out = fade_ms(tunings.ANIM_EVENT_BLEND_TIME_MS);
            for (std::size_t i = 0; i < events.size(); ++i) {
                auto& e = events[i];
                if (!e || (e->state != kPlaying && e->state != kFadingIn)) continue;
                e->state = kFadingOut;
                control.fade_out(kEventSlot0 + i, out);
            }
            motion = kCruising;
        }
    }();

    // 10.
    prev_speed = speed;
    prev_heading = heading;
}

void Flyer::swish_slots(Swish& swish, std::size_t ud_slot, std::size_t side_slot,
                        const std::array<std::size_t, 4>& rows) {
    const auto [down, up, left, right] = rows;
    const std::size_t ud_row = swish.ud > 0 ? down : up;
    // The sign selects the clip and the size becomes its weight: ud -0.4 shows the up clip at 0.4.
    // The clip is started only when the row changes, or the loop would begin anew on every update.
    if (swish.ud_row != ud_row) {
        play(ud_slot, Clip{std::string(clip_name(ud_row, kind, variant))}, kLoop);
        swish.ud_row = ud_row;
    }
    const std::size_t side_row = swish.side > 0 ? left : right;
    if (swish.side_row != side_row) {
        play(side_slot, Clip{std::string(clip_name(side_row, kind, variant))}, kLoop);
        swish.side_row = side_row;
    }
    control.slots[ud_slot].weight = std::fabs(swish.ud);
    control.slots[side_slot].weight = std::fabs(swish.side);
}

void Flyer::update(const Tunings& tunings, Triggers& triggers, float dt) {
    // 1.
    const float ms = dt * 1000.0f;
    const float g = playback_speed(tunings);
    // Faster playback shortens the lead: at speed 2 the time is halved.
    const float early = tunings.FLYING_POSITION_EARLY_FADE_TIME_MS / g;
    // Elapsed time in units of 1/24 s, so the script's rates do not depend on the frame rate: dt
    // 1/48 gives 0.5.
    const float r = std::fmax(24.0f * dt, 0.0f);
    const std::uint32_t out = fade_ms(tunings.ANIM_EVENT_BLEND_TIME_MS);
    const auto fly_target = [&] {
        // A negative override means none, and the blend from tick is used.
        const float o = tunings.FLYING_POSITION_BLEND_FACTOR_OVERRIDE;
        return o < 0 ? blend : o;
    };

    // 2. The event sequences.
    bool ending = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto& e = events[i];
        if (!e) continue;
        const std::size_t slot = kEventSlot0 + i;
        e->elapsed += ms;
        if (e->state == kFinished) continue;
        const ctl::Slot& s = control.slots[slot];
        // The control's fades advance at the end of update, so what is seen here is the result of
        // the previous call.
        if (e->state == kFadingIn && s.fade == ctl::kSteady) e->state = kPlaying;
        if (e->state == kFadingOut && s.fade == ctl::kSteady && s.weight <= 0) {
            e->state = kFinished;
            continue;
        }
        if (e->elapsed >= e->length && e->index + 1 < e->clips.size()) {
            ++e->index;
            // The overshoot is carried over: 1030 ms into a clip of 1000 ms leaves the next one at
            // 30, so a sequence does not drift.
            e->elapsed -= e->length;
            play(slot, e->clips[e->index], kOnce);
            e->length = length(e->clips[e->index]);
        } else if ((e->state == kPlaying || e->state == kFadingIn) && e->index + 1 == e->clips.size() &&
                   e->length - e->elapsed < early) {
            ending = true;
        }
    }

    // 3. A move that ends brings the base layers back.
    if (ending && event_active && motion != kBraking) {
        event_active = false;
        for (std::size_t i = 0; i < events.size(); ++i) {
            auto& e = events[i];
            if (!e || (e->state != kPlaying && e->state != kFadingIn)) continue;
            e->state = kFadingOut;
            control.fade_out(kEventSlot0 + i, out);
        }
        start_flying();
        fades = {kLayerIn, kLayerIn, kLayerIn};
        // The base weights are set at once instead of eased, so the layers are already there while
        // the move fades out.
        hover = 1.0f;
        fly = fly_target();
        turn = bank;
        if (cape_braking) cape(false);
    }

    // 4. Cape, hair and broom-tail cycles follow the speed.
    if (!cape_braking) control.set_speed(kCapeSlot, blend * 2.5f + 0.5f);
    control.set_speed(kHairSlot, 4.0f * blend + 1.0f);
    control.set_speed(kBroomSlot, 4.0f * blend + 1.0f);
    control.slots[kHairSlot].weight = std::fmin(0.1f + blend, 1.0f);
    control.slots[kBroomSlot].weight = std::fmin(0.2f + blend, 1.0f);

    // 5. Swishes; a side target whose division is not finite is 0.
    hair.ud_target = 0.8f * (1.0f - blend);
    hair.side_target = finite_or_zero(-bank * tunings.BlendHairSwishValueLR / tunings.BlendHairSwishValueUD);
    broom.ud_target = 0.0f;
    broom.side_target =
        finite_or_zero(-0.5f * bank * tunings.BlendBroomSwishValueLR / tunings.BlendBroomSwishValueUD);
    const auto follow = [](Swish& s, float k) {
        s.ud = clamp_or_zero(s.ud + (s.ud_target - s.ud) * k, -1.0f, 1.0f);
        s.side = clamp_or_zero(s.side + (s.side_target - s.side) * k, -1.0f, 1.0f);
    };
    // The share of the remaining distance covered in this step; capped at 1 so that a long frame
    // cannot overshoot.
    follow(hair, std::fmin(tunings.BlendHairDamping * r, 1.0f));
    follow(broom, std::fmin(tunings.BlendBroomDamping * r, 1.0f));

    // 6.
    swish_slots(hair, 8, 9, {12, 11, 9, 10});
    swish_slots(broom, 11, 12, {17, 16, 14, 15});

    // 7. Base-layer targets.
    const bool base_on = fades[0] < kLayerOff;
    const float targets[3] = {base_on ? 1.0f : 0.0f, base_on ? fly_target() : 0.0f, base_on ? bank : 0.0f};

    // 8.
    const float slow = base_on ? 1.0f : 0.75f;
    const float steps[3] = {tunings.FLYING_POSITION_BLEND_FACTOR_VELOCITY * g * r * slow,
                            tunings.FLYING_POSITION_BLEND_FACTOR_VELOCITY * g * r * slow,
                            tunings.BANKING_BLEND_FACTOR_VELOCITY * g * r * slow};
    float* weights[3] = {&hover, &fly, &turn};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!approach(*weights[i], targets[i], steps[i])) continue;
        // A fade state moves on only when its own layer has arrived, so the three can finish on
        // different updates.
        if (fades[i] == kLayerIn) fades[i] = kSteady;
        if (fades[i] == kLayerOut) fades[i] = kLayerOff;
    }

    // 9. The turn clip follows the side of the last turn.
    if (fades[0] < kLayerOff && turn_last != 0) {
        // Uses the turn of the previous update. When the side changes, the other clip is faded in
        // and the weight restarts from 0, so it does not take over the old side's strength.
        const std::size_t row = turn_last < 0 ? 3 : 4;
        if (turn_row != row) {
            control.play(clip_name(row, kind, variant), kLoop, ctl::kCrossFade, 2, 1.0f, 0.0f, std::nullopt);
            turn_row = row;
            turn = 0;
        }
    }
    turn_last = turn;

    // 10, 11.
    control.slots[0].weight = std::fabs(hover);
    control.slots[1].weight = std::fabs(fly);
    control.slots[2].weight = std::fabs(turn);
    // Last, so that the control works with the weights and speeds set above. This call takes
    // milliseconds, step takes seconds.
    control.update_slots(triggers, ms);
    control.step(triggers, dt);
}

}  // namespace zvk_game::flyer
