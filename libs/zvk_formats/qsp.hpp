#pragma once
// Spline files (.qsp): named lists of points, each a position and an
// orientation, in a fixed little-endian layout of absolute offsets. Read
// completely and strictly: every offset is checked, names are ASCII, and the
// file ends exactly where its furthest spline record ends.
//
// Concurrency: a plain function of its input; any thread may call it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zvk_formats/util.hpp"

namespace zvk_formats::qsp {

struct Point {
    std::array<float, 3> pos{};  // x, y, z
    std::array<float, 4> rot{};  // quaternion, components in file order
    bool operator==(const Point&) const = default;
};

struct Spline {
    std::string name;
    std::vector<Point> points;
    bool operator==(const Spline&) const = default;
};

struct Qsp {
    std::vector<Spline> splines;  // in the order of the offset table

    static util::Result<Qsp> parse(std::span<const std::uint8_t> bytes);
};

}  // namespace zvk_formats::qsp
