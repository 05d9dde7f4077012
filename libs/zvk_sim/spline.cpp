#include "zvk_sim/spline.hpp"

#include <cmath>
#include <limits>

namespace zvk_sim::spline {

const Point& Spline::point(std::int64_t i) const {
    const auto n = static_cast<std::int64_t>(points.size());
    if (i >= n) return points[static_cast<std::size_t>(i % n)];
    if (i < 0) return points[static_cast<std::size_t>(i + n > 0 ? i + n : 0)];
    return points[static_cast<std::size_t>(i)];
}

std::array<double, 3> Spline::trail(double u) const {
    const double w = std::trunc(u);
    const double f = u - w;
    std::int64_t i = 0;
    if (w != w) i = 0;
    else if (w >= 9223372036854775807.0) i = std::numeric_limits<std::int64_t>::max();
    else if (w <= -9223372036854775808.0) i = std::numeric_limits<std::int64_t>::min();
    else i = static_cast<std::int64_t>(w);
    std::array<double, 3> p = point(i).pos;
    if (f > 0) {
        const auto& q = point(i == std::numeric_limits<std::int64_t>::max() ? i : i + 1).pos;
        for (std::size_t k = 0; k < 3; ++k) p[k] = p[k] + f * (q[k] - p[k]);
    }
    for (double& c : p) c *= scale;
    return p;
}

}  // namespace zvk_sim::spline
