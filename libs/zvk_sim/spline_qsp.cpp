/*
 * Widens the points of a parsed spline file into the doubles that the trail lookups use, keeping
 * their order and attaching the given scale.
 */
#include "zvk_formats/qsp.hpp"
#include "zvk_sim/spline.hpp"

namespace zvk_sim::spline {

Spline Spline::from_qsp(const zvk_formats::qsp::Spline& file, double scale) {
    Spline s;
    s.points.reserve(file.points.size());
    for (const zvk_formats::qsp::Point& p : file.points) {
        s.points.push_back({{p.rot[0], p.rot[1], p.rot[2], p.rot[3]}, {p.pos[0], p.pos[1], p.pos[2]}});
    }
    s.scale = scale;
    s.looped = true;
    return s;
}

}  // namespace zvk_sim::spline
