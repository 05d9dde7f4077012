/*
 * Sorts the ball's position into a zone seen from the team that last had it, testing both goal
 * circles before the halves.
 */
#include "zvk_game/audio/zone.hpp"

namespace zvk_game::audio {

std::uint8_t ball_zone(const zvk_sim::world::Match& match) {
    if (!match.last_team) return 4;
    const bool team0 = *match.last_team == 0;
    const double s = match.pitch_scale;
    const double r = 84.0 * s;
    const double x = match.ball_pos[0];
    const double z = match.ball_pos[2];
    const double rear = team0 ? 150.0 * s : -150.0 * s;
    // Compares squares, and a ball exactly on the circle is outside.
    const auto near = [&](double px) { return r * r > (x - px) * (x - px) + z * z; };
    if (near(rear)) return 0;
    if (near(-rear)) return 1;
    if (team0 ? x < 0.0 : x > 0.0) return 3;
    return 2;
}

}  // namespace zvk_game::audio
