#pragma once
// How a defending team approaches the opposing ball carrier: the approach
// table from the console, each team's approach state and carrier track,
// and the side-blocking steering.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "zvk_sim/console.hpp"
#include "zvk_sim/formation.hpp"
#include "zvk_sim/vec.hpp"

namespace zvk_sim::approach {

// Kinds: 0 straight at the front ("directfrontal"), 1 blocking a side
// ("blockside"), 2 none ("<null>").
struct Table {
    std::array<double, 3> select{0.35, 0.65, 0.0};
    std::array<double, 3> accuracy{1.0, 1.0, 0.5};

    static Table from_console(const console::Console& console);
};

struct Approach {
    std::int32_t phase = 0;
    Index kind = 0;
    bool run = false;
    std::int32_t near = 0;
    std::optional<formation::Runner> runner;
    std::optional<std::pair<Index, std::uint32_t>> key;
};

struct History {
    std::array<std::pair<Vec3, Vec3>, 24> entries{};
    Index head = 0;
    bool operator==(const History&) const = default;
};

struct BlockInput {
    Vec3 first_pos{}, first_vel{};
    Vec3 second_pos{}, second_vel{};
    Vec3 point{};
    double sign = 0;
};

struct Block {
    Vec3 dir{};
    bool point_close = false;
    bool point_behind = false;
};

Block block_side(double a, double b, const BlockInput& in);

}  // namespace zvk_sim::approach
