/*
 * Turns the text values of a cutscene's block into numbers, and those into a fade level or a
 * placement matrix. vec3 and number do the reading, and give zeros or nothing for bad text instead
 * of failing. turned builds a plain turn about the vertical, while placed derives its axes from
 * two points; both end in rows, which lays the axes and origin out as a matrix. No state is kept
 * between calls.
 */
#include "zvk_game/cutscene/placement.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "zvk_core/parse_float.hpp"
#include "zvk_core/text.hpp"

namespace zvk_game::cutscene {
namespace {

std::optional<double> number(const Block& script, std::string_view key) {
    const auto v = script.get(key);
    if (!v) return std::nullopt;
    return zvk_core::parse_f64(zvk_core::trim_white_space(*v));
}

// A value outside 0..1, or not a number, would reach the picture's cover.
double unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 scale(const Vec3& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
// Divided, not multiplied by the reciprocal, which differs in the last bit.
Vec3 divide(const Vec3& a, double s) { return {a[0] / s, a[1] / s, a[2] / s}; }
double length(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Three axes and an origin as matrix rows.
Matrix rows(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin) {
    return {x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, origin[0], origin[1], origin[2], 1};
}

// Takes a whole number with at most one leading plus, which is stripped because from_chars does
// not accept it. "+3" gives 3, while "-1", "3x" and a number too large for 64 bits give nothing.
std::optional<std::size_t> goal_index(std::string_view text) {
    text = zvk_core::trim_white_space(text);
    if (text.empty() || text == "+" || text == "-") return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return n;
}

}  // namespace

Vec3 vec3(const Block& script, std::string_view key) {
    const std::string text(script.get(key).value_or(""));
    Vec3 out{};
    std::size_t found = 0;
    std::string piece;
    const auto take = [&] {
        const auto v = zvk_core::parse_f64(zvk_core::trim_white_space(piece));
        // A skipped piece holds no place, so "x,5" gives {5, 0, 0}, and numbers after the third
        // are ignored.
        if (v && std::isfinite(*v) && found < 3) out[found++] = *v;
        piece.clear();
    };
    for (const auto& part : zvk_core::split_white_space(text)) {
        for (const char c : part) {
            if (c == ',') {
                take();
            } else {
                piece.push_back(c);
            }
        }
        // White space ends a piece just as a comma does. After "1," the piece is already empty
        // here, and the call adds nothing.
        take();
    }
    return out;
}

// Works out both fades and returns the stronger. With the default 0.25 s fade-in, t = 0.1 gives
// 0.6; with a 2 s fade-out in 10 s played, t = 9 gives (9 - 8) / 2 = 0.5.
double fade(const Block& script, double played, double t) {
    const auto in = number(script, "FADE_IN_INITIAL_SECS");
    const double in_length = in && !std::isnan(*in) ? *in : 0.25;
    const double fade_in = in_length > 0 ? 1 - unit(t / in_length) : 0.0;
    const auto out = number(script, "FADE_OUT_SECS");
    if (!out || !(*out > 0)) return fade_in;
    const double fade_out = (t - (played - *out)) / *out;
    // An infinite FADE_OUT_SECS ends up here as infinity over infinity, and then the fade-in alone
    // counts.
    if (std::isnan(fade_out)) return fade_in;
    return std::max(fade_in, unit(fade_out));
}

Matrix turned(const Block& script, const std::array<double, 6>& hoop_heights, double angle) {
    Vec3 off = vec3(script, "REPOSITION_OFFSET");
    if (const auto goal = script.get("HEIGHT_RELATIVE_TO_GOAL_IDX")) {
        // Only indices 0 to 5 have a height; with others the offset stays as written.
        if (const auto i = goal_index(*goal); i && *i <= 5) off[1] += hoop_heights[*i];
    }
    const double a = angle * 0.017453292519943295;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // The offset goes straight into the translation row, so it is measured along the world's axes
    // and does not turn with the angle.
    return rows({c, 0, -s}, {0, 1, 0}, {s, 0, c}, off);
}

Matrix placed(const Block& script, const Vec3& at, const Vec3& toward, const std::optional<Vec3>& scorer) {
    const Vec3 ev = vec3(script, "EVENT_FRAME_OFFSET");
    Vec3 g = at;
    if (ev[2] != 0) {
        const Vec3 back = sub(at, toward);
        // Here `at` gives only the direction: with toward at the origin, at = (10, 0, 0) and a
        // third offset number of 4, the origin moves to (4, 0, 0). The 1e-9 floor keeps the
        // division finite when the two points coincide.
        g = add(toward, scale(divide(back, std::max(length(back), 1e-9)), ev[2]));
    }
    const Vec3 d = sub(toward, g);
    const double yaw = std::atan2(ev[0], ev[2]) + std::atan2(d[0], d[2]);
    // With EVENT_FRAME_OFFSET all zero the first terms vanish, and f below points straight from g
    // to `toward`.
    const double pitch = std::atan2(ev[1], std::hypot(ev[0], ev[2])) - std::atan2(d[1], std::hypot(d[0], d[2]));
    Vec3 off = vec3(script, "REPOSITION_OFFSET");
    // Taking the scorer's start off the offset, which is applied along the turned axes, makes that
    // start land on g when REPOSITION_OFFSET is zero.
    if (scorer) off = sub(off, *scorer);
    const Vec3 f{std::cos(pitch) * std::sin(yaw), -std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    // Level and at right angles to f, so the placement never rolls. It shrinks to nothing as f
    // nears the vertical, hence the floor below.
    const Vec3 r0{f[2], 0, -f[0]};
    const Vec3 r = divide(r0, std::max(length(r0), 1e-9));
    const Vec3 u = cross(f, r);
    const Vec3 origin = add(add(add(g, scale(r, off[0])), scale(u, off[1])), scale(f, off[2]));
    return rows(r, u, f, origin);
}

}  // namespace zvk_game::cutscene
