/*
 * Works out floor and ceiling heights over the pitch from 20 by 10 height maps, and how far a wave
 * lifts something between them. Pitch picks one map at construction; floor interpolates it and
 * end_ramp bends heights towards goal_height near the ends. offset combines both with the wave
 * table that HeightGraph fills beforehand.
 */
#include "zvk_sim/pitch.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zvk_core/cast.hpp"
#include "zvk_sim/fmath.hpp"

namespace zvk_sim::pitch {

std::string MapError::text() const { return fmt::format("height map {}: {}", map, message); }

// Stops at the first map of the wrong size and then returns no maps; the error counts maps from 0.
zvk_core::Result<std::vector<Map>, MapError> check_maps(const std::vector<MapRows>& maps) {
    std::vector<Map> out;
    out.reserve(maps.size());
    for (std::size_t k = 0; k < maps.size(); ++k) {
        const MapRows& rows = maps[k];
        if (rows.size() != 20) return zvk_core::fail(MapError{k, fmt::format("{} rows, expected 20", rows.size())});
        Map m{};
        for (std::size_t i = 0; i < 20; ++i) {
            if (rows[i].size() != 10)
                return zvk_core::fail(MapError{k, fmt::format("row {} has {} values, expected 10", i, rows[i].size())});
            std::copy(rows[i].begin(), rows[i].end(), m[i].begin());
        }
        out.push_back(m);
    }
    return out;
}

HeightGraph::HeightGraph(const console::Console& console) {
    const auto sin_args = console.args("HeightGraph.Sin", false);
    const double a = !sin_args.empty() && !sin_args[0].is_text ? sin_args[0].num : 6.28318;
    const double b = sin_args.size() >= 2 && !sin_args[1].is_text ? sin_args[1].num : 8.796452;
    for (std::size_t i = 0; i < 256; ++i) {
        const double x = static_cast<double>(i) * 0.00390625;
        const double s = (fmath::sin(a * x) * fmath::sin(b * x) + 1.0) * 0.5;
        // s lies between 0 and 1, and 2 s^2 - 1 stretches that to -1 to 1; entry 0 has s = 0.5 and
        // so holds -0.5.
        wave[i] = (s + s) * s - 1.0;
    }
    max_rate = console.first_number("HeightGraph.ChartMaxVel", 0).value_or(0.0);
    damping = console.first_number("HeightGraph.ChartDampVel", 0).value_or(0.0);
}

Pitch::Pitch(const console::Console& console, std::vector<Map> given) : maps(std::move(given)) {
    if (maps.empty()) {
        Map flat;
        for (auto& row : flat) row.fill(1.0);
        maps.assign(3, flat);
    }
    const auto n = console.last_number("Pitch.DefaultHeightMap", 0);
    const std::uint64_t wanted = n ? zvk_core::saturating_cast<std::uint64_t>(*n) : 0;
    // A number past the end picks the last map: 7 with three maps gives 2.
    map_index = std::min<std::uint64_t>(maps.size() - 1, wanted);
    goal_height = console.last_number("Pitch.GoalHeight", 0).value_or(20.0);
    map_height = console.last_number("Pitch.HeightMapHeight", 0).value_or(15.0);
    goal_scale = console.last_number("Pitch.ScaleGoals", 0).value_or(1.0);
    max_height = console.first_number("HeightGraph.HeightGraphMaxHeight", 0).value_or(0.0);
}

double Pitch::floor(const Vec3& p) const {
    const double hx = fixed_extent ? 146.25 : 97.5 * goal_scale;
    const double hz = fixed_extent ? 157.5 : 105.0 * goal_scale;
    const double u = 20.0 * ((p[0] + hx) / (2.0 * hx));
    const double v = 10.0 * ((p[2] + 0.5 * hz) / hz);
    // Stopping at 18 and 8 keeps i + 1 and j + 1 inside the map. a and b are not limited, so a
    // point beyond the last cell carries on its slope.
    const int i = std::clamp(zvk_core::saturating_cast<std::int32_t>(u), 0, 18);
    const int j = std::clamp(zvk_core::saturating_cast<std::int32_t>(v), 0, 8);
    const double a = u - i;
    const double b = v - j;
    const Map& m = maps[map_index];
    const double r0 = a * (m[i + 1][j] - m[i][j]) + m[i][j];
    const double r1 = a * (m[i + 1][j + 1] - m[i][j + 1]) + m[i][j + 1];
    const double h = (r1 - r0) * b + r0;
    // A map value of 1 lies at goal_height, 0 a full map_height below it.
    return h * map_height + (goal_height - map_height);
}

double Pitch::end_ramp(double v, const Vec3& p) const {
    if (fixed_extent) return v;
    const double d = 97.5 * goal_scale - 15.0 - std::fabs(p[0]);
    if (d > 70) return v;
    if (d <= 0) return goal_height;
    // k falls from 1 at d = 70 to 0 at d = 0; halfway, at d = 35, it is about 0.707.
    const double k = fmath::cos((d / -70.0 + 1.0) * 1.5707963267948966);
    const double f = floor(p);
    const double r = ((f - goal_height) + max_height) * k;
    // The lowered ceiling is tested before the floor, so a floor above goal_height sinks to it
    // towards the end.
    if (v - goal_height > r) return goal_height + r;
    return fmax(f, v);
}

double Pitch::offset(const HeightGraph& graph, const Vec3& p) const {
    const double top = end_ramp(floor(p) + max_height, p);
    const double lo = clamped_floor(p);
    const double u = graph.wave_phase * 256.0;
    const std::int64_t n = zvk_core::saturating_cast<std::int64_t>(u);
    // A phase of exactly 1 gives n = 256 and wraps to entry 0.
    const std::size_t i = n == 256 ? 0 : static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, 255));
    const std::size_t i2 = (i + 1) % 256;
    const double f = u - static_cast<double>(n);
    // For a phase from 0 to 1, w stays within 0 to 2, so the result stays between 0 and the whole
    // gap from lo to top.
    const double w = (f * graph.wave[i2] + (1.0 - f) * graph.wave[i]) + 1.0;
    return w * ((top - lo) * 0.5);
}

}  // namespace zvk_sim::pitch
