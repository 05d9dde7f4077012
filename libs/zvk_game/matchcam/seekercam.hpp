#pragma once
// The chase camera of the seeker race: it trails the followed seeker's
// heading, pulls in when the seeker is slow, swings out while it boosts and
// shakes after a hit or a barge.

#include <cstdint>

#include "zvk_game/matchcam/view.hpp"

namespace zvk_game::seekercam {

using scene_math::Vec3;

// One step's facts about the followed seeker.
struct Inputs {
    bool hit = false;
    std::uint32_t hit_ticks = 0;  // since the hit
    bool barge = false;
    std::uint32_t barge_ticks = 0;
    Vec3 pos, vel, heading;
    float speed = 0;  // |vel|
    std::uint32_t tick = 0;  // the match's
    bool boosting = false;
    bool human = false;
    bool main = false;  // team 0 or a human team
};

struct SeekerCam {
    Vec3 smooth_vel;
    float speed_sum = 0;
    float smooth_speed = 0;
    float distance = 100;
    float fov = 70;
    float base_fov = 70;

    // Starts from the field of view on screen now.
    explicit SeekerCam(float fov_now = 70) : fov(fov_now), base_fov(fov_now) {}

    matchcam::View step(const Inputs& in);
};

}  // namespace zvk_game::seekercam
