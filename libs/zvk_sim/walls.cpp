/*
 * Bounds moves in x and z. A Walls list starts as the fixed set and is edited by replaying the
 * console log; sweep and commit walk it, let applies() pick the walls that hold the mover, and act
 * on the signed depth and inward direction from measure(). Commit feeds each wall's correction
 * into the next, so the list order, with console walls in front, affects the result.
 */
#include "zvk_sim/walls.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_core/cast.hpp"

namespace zvk_sim::walls {

namespace {

// Seven built-in walls plus one for each console id from 0 to 9.
constexpr std::size_t capacity = 17;
// A movement longer than this many units is stepped back no further; far
// beyond any move of a tick, it keeps a broken velocity from looping on.
constexpr double max_sweep_rounds = 1000.0;

// Group 0 holds everyone, 1 holds class 0, and 2 and 3 hold class 1 of team 0 and of team 1, but
// only in a commit. Sweep passes commit as false, so there those two stop nothing except
// every_class.
bool applies(const Wall& w, std::uint32_t c, Index t, bool commit) {
    if (c == every_class) return true;
    switch (w.group) {
        case 0: return true;
        case 1: return c == 0;
        case 2: return commit && c == 1 && t == 0;
        case 3: return commit && c == 1 && t == 1;
        default: return false;
    }
}

double number(const console::Value& v) { return v.is_text ? 0.0 : v.num; }

}  // namespace

Measure measure(const Wall& w, double x, double z) {
    const double dx = x - w.origin[0];
    const double dz = z - w.origin[1];
    // For the line at x = 92.5 with normal (-1, 0), x = 95 gives depth 2.5 and x = 90 gives -2.5.
    if (w.is_line) return {-(dx * w.extent[0] + dz * w.extent[1]), w.extent};
    const double hx = w.extent[0] * 0.5;
    const double hz = w.extent[1] * 0.5;
    const double ex = dx / hx;
    const double ez = dz / hz;
    const double t = ex * ex + ez * ez;
    const double rt = std::sqrt(t);
    double rx = 1.0, rz = 0.0;
    if (!(t < 1)) {
        rx = ex / rt;
        rz = ez / rt;
    }
    const double bx = hx * rx - dx;
    const double bz = hz * rz - dz;
    const double bl = std::sqrt(bx * bx + bz * bz);
    double o = rt < 1 ? -bl : bl;
    double nx = rx * hz, nz = rz * hx;
    const double nl = std::sqrt(nx * nx + nz * nz);
    if (nl != 0) {
        nx /= nl;
        nz /= nl;
    }
    if (w.keep_out) return {-o, {nx, nz}};
    return {o, {-nx, -nz}};
}

Walls Walls::pitch(double length, double width) {
    Walls w;
    w.list.reserve(capacity);
    w.list.push_back({std::nullopt, true, false, {86.5, 0}, {1, 0}, 2});
    w.list.push_back({std::nullopt, true, false, {-86.5, 0}, {-1, 0}, 3});
    w.list.push_back({std::nullopt, true, false, {93.5, 0}, {-1, 0}, 2});
    w.list.push_back({std::nullopt, true, false, {-93.5, 0}, {1, 0}, 3});
    w.list.push_back({std::nullopt, true, false, {92.5, 0}, {-1, 0}, 1});
    w.list.push_back({std::nullopt, true, false, {-92.5, 0}, {1, 0}, 1});
    w.list.push_back({std::nullopt, false, false, {0, 0}, {length, width}, 0});
    return w;
}

Walls Walls::from_console(const console::Console& console, double length, double width) {
    Walls w = pitch(length, width);
    const auto clear = console.index("Pitch.Collision.Clear");
    const auto line = console.index("Pitch.Collision.Line");
    const auto ellipse = console.index("Pitch.Collision.Ellipse");
    const auto ellipse2 = console.index("Pitch.Collision.Ellipse2");
    for (const auto& rec : console.log) {
        if (clear && rec.index == *clear) {
            w.list.clear();
            continue;
        }
        const bool is_line = line && rec.index == *line;
        const bool is_ellipse = ellipse && rec.index == *ellipse;
        const bool is_ellipse2 = ellipse2 && rec.index == *ellipse2;
        if (!(is_line || is_ellipse || is_ellipse2) || rec.values.size() < 5) continue;
        double v[6] = {};
        for (std::size_t k = 0; k < 6 && k < rec.values.size(); ++k) v[k] = number(rec.values[k]);
        Wall wall;
        wall.group = rec.values.size() >= 6 ? zvk_core::saturating_cast<std::uint32_t>(v[5]) : 0;
        if (is_line) {
            const double n2 = v[1] * v[1] + v[2] * v[2];
            if (n2 < 0.01) continue;
            const double n = std::sqrt(n2);
            wall.is_line = true;
            wall.extent = {v[1] / n, v[2] / n};
            wall.origin = {v[3], v[4]};
        } else {
            wall.is_line = false;
            wall.keep_out = is_ellipse2;
            wall.origin = {v[1], v[2]};
            wall.extent = {v[3], v[4]};
        }
        const std::int64_t id = zvk_core::saturating_cast<std::int64_t>(v[0]);
        if (id < 0 || id > 9) continue;
        wall.id = static_cast<std::int32_t>(id);
        // A repeated id replaces its older wall, which keeps the list within capacity. Built-in
        // walls have no id, so only Clear removes them. Ids 3, 5, 3 leave 3, 5, then the
        // built-ins.
        std::erase_if(w.list, [&](const Wall& old) { return old.id == wall.id; });
        w.list.insert(w.list.begin(), wall);
    }
    return w;
}

Vec3 Walls::sweep(const Vec3& s, const Vec3& v, std::uint32_t c) const {
    if (dot(v, v) <= 0.01) return s;
    Vec3 p = add(s, v);
    const double l = len(v);
    const Vec3 u = {v[0] / l, v[1] / l, v[2] / l};  // divided, not scaled by 1 / l: the last bit counts
    const double rounds = std::min(l, max_sweep_rounds);
    // Each round takes at most one unit off the move while a wall that applies is less than 2
    // units away. Moving 15 from x = 80 against the line at 92.5, the end goes from 95 to 90 in
    // five rounds.
    for (double g = 0; g <= rounds; g += 1.0) {
        for (const Wall& w : list) {
            if (!applies(w, c, 0, false)) continue;
            if (measure(w, p[0], p[2]).depth > -2) {
                p = sub(p, u);
                break;
            }
        }
    }
    return p;
}

std::pair<Vec3, Vec3> Walls::commit(std::uint32_t c, Index t, const Vec3& p0, const Vec3& p1, Vec3 v) const {
    double hx = p1[0] - p0[0];
    double hz = p1[2] - p0[2];
    for (const Wall& w : list) {
        if (!applies(w, c, t, true)) continue;
        const Measure m = measure(w, p1[0], p1[2]);
        // The hold starts 10 units before the wall and grows with the square: 5 units inside, q is
        // 0.5 and a quarter of the outward part is removed; at the wall all of it goes.
        const double q = (m.depth + 10.0) / 10.0;
        double k = q > 0 ? q * q : q;
        k = fmin(k, 1.0);
        if (k <= 0) continue;
        const double cx = m.inward[0], cz = m.inward[1];
        const double s = hx * cx + hz * cz;
        if (s >= 0) continue;
        const double vc = v[0] * cx + v[2] * cz;
        if (vc < 0) {
            v[1] = v[1] * 0.5;
            v[0] = v[0] - k * (vc * cx);
            v[2] = v[2] - k * (vc * cz);
        }
        hx = hx - k * (s * cx);
        hz = hz - k * (s * cz);
        // A mover still beyond the wall is put back on it: going from 95 to 96 against the line at
        // 92.5, the move becomes 0, then -2.5. One heading inwards has already been skipped and is
        // not pulled back.
        const Measure back = measure(w, p0[0] + hx, p0[2] + hz);
        if (back.depth > 0) {
            hx = hx + back.depth * back.inward[0];
            hz = hz + back.depth * back.inward[1];
        }
    }
    return {{p0[0] + hx, p1[1], p0[2] + hz}, v};
}

}  // namespace zvk_sim::walls
