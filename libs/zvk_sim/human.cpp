/*
 * Turns raw device values into stick axes and button edges, and counts a throw from first aim to
 * release. Both methods run once per tick and keep their state in the object, so a skipped or
 * doubled call shifts the edges and the timing. The charge only reports what to do; the caller
 * aims, shoots or passes on the result.
 */
#include "zvk_sim/human.hpp"

#include <cmath>

namespace zvk_sim::human {

void Pad::update(const std::array<std::uint16_t, 23>& values, std::uint32_t mask) {
    const auto value = [&](std::size_t k) -> double { return (mask >> k) & 1u ? static_cast<double>(values[k]) : 0.0; };
    for (std::size_t k = 0; k < 4; ++k) {
        // An absent centred axis is at rest; read as 0 it would hold the
        // stick fully over for every keyboard player.
        const double b = (mask >> (3 * k)) & 1u ? (value(3 * k) - 32767.0) * 3.051851e-05 : 0.0;
        const double m = value(3 * k + 1) * 1.5259022e-05;
        const double q = value(3 * k + 2) * 1.5259022e-05;
        const double lo = fmin(b, -m), hi = fmax(b, q);
        // The stronger side wins, and a tie goes to the negative one.
        const double v = hi > -lo ? hi : lo;
        // Subtracting the dead zone before scaling makes the axis start from 0 at its edge: 0.6
        // gives (0.6 - 0.2) x 1.25 = 0.5.
        if (std::fabs(v) < 0.2) axes[k] = 0;
        else axes[k] = v >= 0 ? (v - 0.2) * 1.25 : (v + 0.2) * 1.25;
    }
    for (std::size_t j = 0; j < 11; ++j) {
        const bool down = values[12 + j] != 0;
        // Compares with last tick's held, so it must come before held is overwritten.
        pressed[j] = down && !held[j];
        held[j] = down;
    }
}

Throw::Result Throw::step(const Input& input, const Vec3& fallback_dir, bool cone_ok) {
    const bool right_stick = len(input.stick2) >= 0.5;
    const Vec3 aim = right_stick ? input.stick2 : unit(fallback_dir);
    if (!right_stick && !input.action_held && !input.shoot_held) {
        // Idle ticks count too, so a quick tap is released only once the count is 6; a charge
        // already there releases at once with a wait of 0.
        if (count < 6) {
            count += 1;
            after += 1;
            return NoThrow{};
        }
        done = true;
        if (!started) return NoThrow{};
        if (shot) return ReleaseShot{false};
        return ReleasePass{false, static_cast<double>(after) / 6};
    }
    const std::int32_t c = count;
    count = c + 1;
    after = 0;
    dir = aim;
    if (c + 1 > 24) {
        done = true;
        if (!started) return NoThrow{};
        if (shot) return ReleaseShot{true};
        // in_cone is not set in this method; the caller stores it between ticks.
        return ReleasePass{in_cone, 0};
    }
    // Negative for the first five ticks (-5/18 at c = 0), 0 at c = 5 and 1 at c = 23, the last
    // tick before the time-out.
    const double power = static_cast<double>(c - 5) / 18;
    started = true;
    // Once a shot, the throw stays one while shoot is held, even when the cone is lost. Otherwise
    // the cone decides, and holding action forces a pass.
    if ((input.shoot_held && shot) || (cone_ok && !input.action_held)) {
        shot = true;
        return AimShot{aim, power};
    }
    shot = false;
    return AimPass{aim, power};
}

}  // namespace zvk_sim::human
