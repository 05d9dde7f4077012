// The front end's puppet: slot 1 wanders in and out over slot 0 at random.

#include "zvk_anim/control.hpp"

namespace zvk_anim::control {

namespace {

// Steps a linear congruential generator and scales bits 16 to 30 to a value from 0 to 0.5. A seed
// of 0 becomes 2531011, whose bits give 38, so the result is about 0.0006.
float draw(std::uint32_t& seed) {
    seed = seed * 214013u + 2531011u;
    return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f * 0.5f;
}

}  // namespace

Character::Character() {
    control.set_mode(0, 2);
    control.set_mode(1, 2);
}

void Character::update(std::uint32_t& seed, std::vector<Event>& events, float ms) {
    if (ms >= 0) control.update_slots(events, ms);
    const float s = ms * 0.001f;

    if (fade < fade_target) {
        fade += fade_rate * s;
        if (fade > fade_target) fade = fade_target;
    } else if (fade > fade_target) {
        // The rate is added in both directions, so it must be negative for the fade to fall.
        fade += fade_rate * s;
        if (fade < fade_target) fade = fade_target;
    }

    if (wander == wander_target) {
        wander_target = draw(seed);
    } else if (wander < wander_target) {
        wander += wander_speed * s;
        if (wander > wander_target) {
            wander = wander_target;
            wander_target = draw(seed);
        }
    } else {
        wander -= wander_speed * s;
        if (wander < wander_target) {
            wander = wander_target;
            wander_target = draw(seed);
        }
    }

    // The two weights sum to 1. They reach the layers in the next update, since update_slots has
    // already run in this one.
    control.slots[1].weight = fade * wander;
    control.slots[0].weight = 1 - fade * wander;
    if (control.pose) control.pose->decay_morphs(1.0f / 24.0f);
    control.step(events, s);
}

}  // namespace zvk_anim::control
