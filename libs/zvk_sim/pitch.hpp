#pragma once
// The pitch's floor from its height maps, the end ramp that flattens the
// flying band towards the ends, and the slow height wave over time.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "zvk_core/result.hpp"
#include "zvk_sim/console.hpp"
#include "zvk_sim/vec.hpp"

namespace zvk_sim::pitch {

// 20 rows along x, 10 columns across z.
using Map = std::array<std::array<double, 10>, 20>;

// A height map as a reader hands it over: rows of values, checked against
// the 20 x 10 shape before the pitch takes it.
using MapRows = std::vector<std::vector<double>>;

struct MapError {
    std::size_t map = 0;
    std::string message;
    std::string text() const;
};

// The maps in the pitch's shape, or the first map that is not 20 x 10.
zvk_core::Result<std::vector<Map>, MapError> check_maps(const std::vector<MapRows>& maps);

struct HeightGraph {
    std::array<double, 5> kicks{};
    std::array<double, 256> wave{};
    double wave_phase = 0;
    double wave_rate = 0;
    double max_rate = 0;
    double damping = 0;
    Index next_kick = 0;

    explicit HeightGraph(const console::Console& console);
};

struct Pitch {
    std::vector<Map> maps;  // never empty
    double goal_height = 20;
    double map_height = 15;
    double goal_scale = 1;
    double max_height = 0;
    Index map_index = 0;
    bool fixed_extent = false;

    // From the console; three flat maps when `maps` is empty.
    Pitch(const console::Console& console, std::vector<Map> maps);

    double floor(const Vec3& p) const;
    // The height limit v at p, flattened towards the ends.
    double end_ramp(double v, const Vec3& p) const;
    double clamped_floor(const Vec3& p) const { return end_ramp(floor(p), p); }
    // The wave's height above the floor.
    double offset(const HeightGraph& graph, const Vec3& p) const;
};

}  // namespace zvk_sim::pitch
