#pragma once
// The walls that bound every move: built-in lines and an oval, and walls
// from the console. They cut passes short (sweep) and hold moves (commit).
// Walls work in x and z only.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "zvk_sim/console.hpp"
#include "zvk_sim/vec.hpp"

namespace zvk_sim::walls {

inline constexpr std::uint32_t every_class = 0xffffffffu;

struct Wall {
    std::optional<std::int32_t> id;  // 0..9 for a console wall
    bool is_line = true;
    bool keep_out = false;              // ellipses: keep movers outside
    std::array<double, 2> origin{};     // a point on the line, or the centre
    std::array<double, 2> extent{};     // the line's unit normal, or the ellipse's full width and depth
    std::uint32_t group = 0;
    bool operator==(const Wall&) const = default;
};

// Depth o of a point (positive beyond the wall) and the wall's inward
// direction there.
struct Measure {
    double depth = 0;
    std::array<double, 2> inward{};
};

Measure measure(const Wall& wall, double x, double z);

struct Walls {
    std::vector<Wall> list;  // applied in order; at most 17

    // The seven built-in walls.
    static Walls pitch(double length, double width);
    static Walls from_console(const console::Console& console, double length, double width);

    // How far a movement V from S gets before the walls that hold class c.
    Vec3 sweep(const Vec3& s, const Vec3& v, std::uint32_t c) const;
    // Holds a move from p0 to p1 with velocity v of a class-c mover of team t.
    std::pair<Vec3, Vec3> commit(std::uint32_t c, Index t, const Vec3& p0, const Vec3& p1, Vec3 v) const;
};

}  // namespace zvk_sim::walls
