/*
 * Translates one tick's pad state into the simulation's input structures. Both sticks go through
 * the same rotation by the camera's forward, while buttons are looked up by slot number and copied
 * flag by flag. Nothing is kept between calls: the boost counter is passed in and returned, so the
 * caller must store it.
 */
#include "zvk_game/play/input.hpp"

#include <limits>

namespace zvk_game::play {

namespace {

constexpr std::size_t kAction = 12;
constexpr std::size_t kDodge = 14;
constexpr std::size_t kBoost = 15;
constexpr std::size_t kShoot = 16;
constexpr std::size_t kSpecial = 17;
constexpr std::size_t kComboLeft = 18;
constexpr std::size_t kComboRight = 19;
constexpr std::size_t kUber = 22;

// With f = (-1, 0) and vertical -1 the result is (-1, 0, 0), straight along the camera's forward.
zvk_sim::Vec3 on_pitch(double vertical, double horizontal, const Forward& f) {
    return {f[1] * horizontal - f[0] * vertical, 0, -(f[0] * horizontal + f[1] * vertical)};
}

}  // namespace

// Slot 12 is index 0. A slot below 12 wraps to a huge unsigned index, which at() rejects.
bool held(const zvk_sim::human::Pad& pad, std::size_t slot) { return pad.held.at(slot - 12); }
bool pressed(const zvk_sim::human::Pad& pad, std::size_t slot) { return pad.pressed.at(slot - 12); }

zvk_sim::human::Input team_input(const zvk_sim::human::Pad& pad, const Forward& forward, bool extended) {
    const double v = pad.axes[0], h = pad.axes[1], u = pad.axes[2], w = pad.axes[3];
    zvk_sim::human::Input in;
    in.stick = on_pitch(v, h, forward);
    in.stick2 = on_pitch(u, w, forward);
    in.raw = {h, 0, -v};
    in.action_pressed = pressed(pad, kAction);
    in.action_held = held(pad, kAction);
    in.shoot_pressed = pressed(pad, kShoot);
    in.shoot_held = held(pad, kShoot);
    // Needs a fresh shoot press while boost is down; the plain shoot flags are set as well.
    in.special = held(pad, kBoost) && pressed(pad, kShoot);
    in.boost_pressed = pressed(pad, kBoost);
    in.boost_held = held(pad, kBoost);
    in.dodge_pressed = pressed(pad, kDodge);
    in.special_pressed = pressed(pad, kSpecial);
    in.special_held = held(pad, kSpecial);
    in.uber_pressed = pressed(pad, kUber);
    // Without `extended` the four combo flags keep the defaults of Input.
    if (extended) {
        in.combo_left_pressed = pressed(pad, kComboLeft);
        in.combo_left_held = held(pad, kComboLeft);
        in.combo_right_pressed = pressed(pad, kComboRight);
        in.combo_right_held = held(pad, kComboRight);
    }
    return in;
}

std::int32_t boost_hold(std::int32_t count, bool held) {
    // A press right after a release counts from 1 again: the simulation
    // reads the counter as above 0 while boost is held.
    if (held) return count > 0 ? (count < std::numeric_limits<std::int32_t>::max() ? count + 1 : count) : 1;
    // Going from 3, the first released tick gives -3; the next finds a negative count and gives 0.
    return count > 0 ? -count : 0;
}

zvk_sim::race::SeekerPad seeker_pad(const zvk_sim::human::Pad& pad) {
    zvk_sim::race::SeekerPad out;
    out.stick = {pad.axes[0], pad.axes[1]};
    out.boost_held = held(pad, kBoost);
    out.boost_pressed = pressed(pad, kBoost);
    out.grab_held = held(pad, kAction) || held(pad, kDodge);
    return out;
}

}  // namespace zvk_game::play
