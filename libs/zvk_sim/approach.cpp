/*
 * Fills the approach table from the console log and computes the steering for blocking a side.
 * block_side blends its gains by a, adds the difference between the first and second velocities,
 * and returns a horizontal direction of length at most 1 with two flags about the point.
 */
#include "zvk_sim/approach.hpp"

#include <cmath>

#include "zvk_core/text.hpp"

namespace zvk_sim::approach {

Table Table::from_console(const console::Console& console) {
    Table t;
    const auto select = console.index("AI.Defense.Select");
    const auto accuracy = console.index("AI.Defense.Accuracy");
    // Records are applied in log order, so the last one for a kind wins and a kind that is not set
    // keeps its default.
    for (const auto& rec : console.log) {
        const bool is_select = select && rec.index == *select;
        const bool is_accuracy = accuracy && rec.index == *accuracy;
        if (!is_select && !is_accuracy) continue;
        if (rec.values.size() < 2 || !rec.values[0].is_text || rec.values[1].is_text) continue;
        const std::string kind = zvk_core::ascii_lower(rec.values[0].text);
        std::size_t k = 0;
        if (kind == "directfrontal") k = 0;
        else if (kind == "blockside") k = 1;
        else if (kind == "<null>") k = 2;
        else continue;
        (is_select ? t.select : t.accuracy)[k] = rec.values[1].num;
    }
    return t;
}

Block block_side(double a, double b, const BlockInput& in) {
    const double c = 2.0 * (1.0 - a) + 4.0 * a;
    // With a = 0.5 the factor is 1.3 and the bound c is 3: d = 1 gives 1.3, while d = 5 would give
    // 6.5 and is cut to 3.
    const double d = in.point[2] - in.second_pos[2];
    const double h = clamp((0.6 * (1.0 - a) + 2.0 * a) * d, -c, c);
    double z = (in.first_vel[2] - in.second_vel[2]) + h;
    // With second_vel[2] = 9.5, a z of 2 would reach 11.5, so z drops to 0.5.
    if (b * d < 0 && std::fabs(in.second_vel[2] + z) > 10) {
        const double limit = (in.second_vel[2] + z) < 0 ? -10.0 : 10.0;
        z = limit - in.second_vel[2];
    }
    z = clamp(z, -1.0, 1.0);
    double x = clamp((3.0 * (1.0 - a) + 5.0 * a) * in.sign + (in.first_vel[0] - in.second_vel[0]), -1.0, 1.0);
    const double l2 = x * x + z * z;
    if (l2 > 1) {
        const double l = std::sqrt(l2);
        x /= l;
        z /= l;
    }
    Block out;
    out.dir = {x, 0, z};
    const double dx = in.point[0] - in.second_pos[0];
    const double dz = in.point[2] - in.second_pos[2];
    out.point_close = std::sqrt(dx * dx + dz * dz) < 2;
    out.point_behind = dx * in.sign < -1.7;
    return out;
}

}  // namespace zvk_sim::approach
