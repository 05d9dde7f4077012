#include "testing/game_data/hud_art.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace zvk_testing::game_data {
namespace {

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kInk{25, 20, 15, 255};
constexpr Rgba kGold{236, 186, 52, 255};
constexpr Rgba kDeepGold{120, 72, 12, 255};

// Source over the canvas's pixel, both straight alpha, the source weighed by
// how much of the pixel it covers.
void over(Canvas& c, int x, int y, Rgba s, float cover) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height || cover <= 0) return;
    Rgba& d = c.at(x, y);
    const float sa = static_cast<float>(s[3]) / 255.0f * std::min(cover, 1.0f);
    const float da = static_cast<float>(d[3]) / 255.0f;
    const float out = sa + da * (1 - sa);
    if (out <= 0) return;
    for (int i = 0; i < 3; ++i)
        d[i] = static_cast<std::uint8_t>(
            std::lround((static_cast<float>(s[i]) * sa + static_cast<float>(d[i]) * da * (1 - sa)) / out));
    d[3] = static_cast<std::uint8_t>(std::lround(out * 255));
}

// Paints every pixel that `inside` covers (4 x 4 samples a pixel, so edges
// come out smooth) in the colour `shade` gives at its centre.
template <class Inside, class Shade>
void paint(Canvas& c, Inside inside, Shade shade) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int hits = 0;
            for (int k = 0; k < 16; ++k)
                hits += inside(static_cast<float>(x) + (static_cast<float>(k % 4) + 0.5f) / 4,
                               static_cast<float>(y) + (static_cast<float>(k / 4) + 0.5f) / 4);
            if (hits > 0)
                over(c, x, y, shade(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f),
                     static_cast<float>(hits) / 16);
        }
}

// Signed distance from a point to a rectangle with corners rounded by r.
float box_distance(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float qx = std::abs(x - (x0 + x1) / 2) - (x1 - x0) / 2 + r;
    const float qy = std::abs(y - (y0 + y1) / 2) - (y1 - y0) / 2 + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float segment_distance(float x, float y, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / std::max(dx * dx + dy * dy, 1e-6f), 0.0f, 1.0f);
    return std::hypot(x - x0 - dx * t, y - y0 - dy * t);
}

// A polyline of width w, with round joints.
void stroke(Canvas& c, const std::vector<std::pair<float, float>>& points, float w, Rgba colour) {
    paint(
        c,
        [&](float x, float y) {
            for (std::size_t i = 0; i + 1 < points.size(); ++i)
                if (segment_distance(x, y, points[i].first, points[i].second, points[i + 1].first,
                                     points[i + 1].second) <= w / 2)
                    return true;
            return false;
        },
        [&](float, float) { return colour; });
}

bool in_polygon(float x, float y, const std::vector<std::pair<float, float>>& p) {
    bool in = false;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i].second > y) != (p[j].second > y) &&
            x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) + p[i].first)
            in = !in;
    return in;
}

Rgba with_alpha(Rgba c, std::uint8_t a) { return {c[0], c[1], c[2], a}; }

// A lit sphere's colour at (dx, dy), each in -1..1 across it: lit from the
// upper left, with a hard highlight and a darker rim.
Rgba sphere_shade(Rgba base, Rgba dark, float dx, float dy) {
    const float dz = std::sqrt(std::max(0.0f, 1 - dx * dx - dy * dy));
    const float lx = -0.45f, ly = -0.6f, lz = 0.66f;
    const float lambert = std::max(0.0f, dx * lx + dy * ly + dz * lz);
    Rgba c = mix(dark, base, 0.25f + 0.85f * lambert);
    const float spec = std::pow(std::max(0.0f, 2 * lambert * dz - lz), 24.0f);
    return mix(c, kWhite, spec * 0.9f);
}

}  // namespace

Canvas score_box_fill() {
    Canvas c(256, 64, kClear);
    constexpr float x0 = 1, y0 = 1, x1 = 141, y1 = 42;
    paint(
        c, [&](float x, float y) { return box_distance(x, y, x0, y0, x1, y1, 7) <= 0; },
        [&](float x, float y) {
            const float t = (y - y0) / (y1 - y0);
            // A bright gloss over the upper half, then a shade toward the foot.
            float light = t < 0.45f ? 1.0f - 0.12f * t : 0.78f - 0.3f * (t - 0.45f);
            light += 0.04f * std::sin(x * 0.21f + y * 0.05f);
            const auto v = static_cast<std::uint8_t>(std::clamp(255.0f * light, 0.0f, 255.0f));
            return Rgba{v, v, v, static_cast<std::uint8_t>(t < 0.45f ? 240 : 225)};
        });
    c.grain(0.05f, 0x70b0f);
    return c;
}

Canvas score_box_frame() {
    Canvas c(512, 64, kClear);
    constexpr float x0 = 0.5f, y0 = 0.5f, x1 = 127.5f, y1 = 49.5f;
    paint(
        c,
        [&](float x, float y) {
            const float d = box_distance(x, y, x0, y0, x1, y1, 9);
            return d <= 0 && d > -5.5f;
        },
        [&](float x, float y) {
            const float d = -box_distance(x, y, x0, y0, x1, y1, 9);  // 0 at the rim's outside, 5.5 inside
            // A raised bevel: bright toward the outer top, deep toward the
            // inner foot, with a dark line on either edge.
            const float across = std::sin(std::clamp(d / 5.5f, 0.0f, 1.0f) * 3.14159f);
            const float down = (y - y0) / (y1 - y0);
            Rgba metal = mix(kDeepGold, kGold, 0.35f + 0.65f * across);
            metal = mix(metal, {255, 244, 196, 255}, std::max(0.0f, 0.6f - down) * across);
            metal = mix(metal, kDeepGold, std::max(0.0f, down - 0.6f));
            if (d < 0.9f || d > 4.6f) metal = mix(metal, kInk, 0.55f);
            return metal;
        });
    // Rivets at the four corners of the rim.
    for (const auto& rivet : {std::pair{7.0f, 7.0f}, std::pair{121.0f, 7.0f}, std::pair{7.0f, 43.0f}, std::pair{121.0f, 43.0f}}) {
        const float rx = rivet.first, ry = rivet.second;
        paint(
            c, [&](float x, float y) { return std::hypot(x - rx, y - ry) <= 2.6f; },
            [&](float x, float y) { return sphere_shade({250, 232, 170, 255}, kDeepGold, (x - rx) / 2.6f, (y - ry) / 2.6f); });
    }
    return c;
}

Canvas power_marker() {
    Canvas c(64, 64, kClear);
    // The HUD draws this picture 41.4 wide and 52 high, so the ball is drawn
    // wider than high to come out round.
    constexpr float cx = 45, cy = 36, rx = 17, ry = 13.5f;
    // The wing, raised and swept back from the ball, its longest feather
    // behind the others.
    constexpr std::array<std::pair<float, float>, 4> tips{{{7, 3}, {2, 12}, {2, 22}, {7, 31}}};
    for (int f = 0; f < 4; ++f) {
        const float tipx = tips[static_cast<std::size_t>(f)].first, tipy = tips[static_cast<std::size_t>(f)].second;
        const float rootx = cx - 13, rooty = cy - 1;
        const float len = std::hypot(tipx - rootx, tipy - rooty);
        const float px = -(tipy - rooty) / len * 4.5f, py = (tipx - rootx) / len * 4.5f;  // across the feather
        std::vector<std::pair<float, float>> feather{{rootx + px * 0.4f, rooty + py * 0.4f},
                                                     {tipx + px + (rootx - tipx) * 0.2f, tipy + py + (rooty - tipy) * 0.2f},
                                                     {tipx, tipy},
                                                     {tipx - px + (rootx - tipx) * 0.2f, tipy - py + (rooty - tipy) * 0.2f},
                                                     {rootx - px * 0.4f, rooty - py * 0.4f}};
        const float shade = 0.3f + 0.2f * static_cast<float>(3 - f);
        paint(
            c, [&](float x, float y) { return in_polygon(x, y, feather); },
            [&](float x, float y) {
                const float along = std::clamp((cx - x) / (cx - tipx), 0.0f, 1.0f);
                Rgba w = mix({252, 252, 255, 240}, {165, 176, 205, 240}, along * shade + 0.2f * along);
                return (std::fmod(x * 0.7f + y, 3.5f) < 0.9f) ? mix(w, {130, 140, 170, 240}, 0.45f) : w;
            });
        stroke(c, {{rootx, rooty}, {tipx + (rootx - tipx) * 0.1f, tipy + (rooty - tipy) * 0.1f}}, 0.9f, {110, 118, 145, 230});
    }
    paint(
        c, [&](float x, float y) { return std::pow((x - cx) / rx, 2.0f) + std::pow((y - cy) / ry, 2.0f) <= 1; },
        [&](float x, float y) {
            const float dx = (x - cx) / rx, dy = (y - cy) / ry;
            Rgba s = sphere_shade(kGold, {110, 64, 8, 255}, dx, dy);
            // The seams that a ball of two halves shows, bent round its face.
            const float seam = std::abs(dx - 0.18f * std::sin(dy * 2.2f));
            if (seam < 0.06f) s = mix(s, kDeepGold, 0.7f);
            if (std::abs(dy + 0.05f * dx * dx) < 0.05f) s = mix(s, kDeepGold, 0.5f);
            return s;
        });
    c.grain(0.06f, 0x6a11);
    return c;
}

Canvas mirrored(const Canvas& canvas) {
    Canvas out = canvas;
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x)
            out.at(x, y) = canvas.pixels[static_cast<std::size_t>(y * canvas.width + canvas.width - 1 - x)];
    return out;
}

Canvas marker_glow() {
    Canvas c(64, 64, kClear);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float r = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f) / 31.5f;
            if (r >= 1) continue;
            const float core = std::pow(1 - r, 2.2f);
            const Rgba colour = mix({255, 190, 60, 255}, {255, 252, 225, 255}, core);
            c.at(x, y) = with_alpha(colour, static_cast<std::uint8_t>(std::lround(230.0f * core)));
        }
    return c;
}

Canvas power_bar(Rgba team) {
    Canvas c(128, 16, kClear);
    const Rgba light = mix(team, kWhite, 0.55f), dark = mix(team, kInk, 0.55f);
    paint(
        c, [&](float x, float y) { return box_distance(x, y, 0, 0.5f, 95, 11.5f, 3) <= 0; },
        [&](float x, float y) {
            const float t = (y - 0.5f) / 11.0f;
            // A tube lit from above: a bright line near the top, the colour
            // itself through the middle, deep at the foot.
            Rgba s = t < 0.3f ? mix(light, team, t / 0.3f) : mix(team, dark, (t - 0.3f) / 0.7f);
            if (t > 0.12f && t < 0.25f) s = mix(s, kWhite, 0.35f);
            // Slanted bands that read as the bar's energy moving along.
            if (std::fmod(x + 2.0f * y, 12.0f) < 3.0f) s = mix(s, light, 0.22f);
            return s;
        });
    c.grain(0.05f, static_cast<std::uint32_t>(team[0]) << 16 | static_cast<std::uint32_t>(team[2]) << 8 | 0xba);
    c.at(95, 8) = team;
    return c;
}

Canvas badge(Rgba base, Symbol symbol) {
    Canvas c(32, 32, kClear);
    constexpr float cx = 16, cy = 16;
    const Rgba dark = mix(base, kInk, 0.6f);
    // The rim, then the domed face inside it.
    paint(
        c, [&](float x, float y) { return std::hypot(x - cx, y - cy) <= 15.2f; },
        [&](float x, float y) { return mix(mix({250, 236, 190, 255}, kDeepGold, (y - 1) / 30), kInk, std::hypot(x - cx, y - cy) > 14.4f ? 0.6f : 0.0f); });
    paint(
        c, [&](float x, float y) { return std::hypot(x - cx, y - cy) <= 12.6f; },
        [&](float x, float y) { return sphere_shade(base, dark, (x - cx) / 12.6f, (y - cy) / 12.6f); });
    const Rgba mark{255, 255, 250, 240};
    switch (symbol) {
        case Symbol::none: break;
        case Symbol::swerve:
            stroke(c, {{10, 10}, {15.5f, 16}, {10, 22}}, 2.6f, mark);
            stroke(c, {{16, 10}, {21.5f, 16}, {16, 22}}, 2.6f, mark);
            break;
        case Symbol::burst:
            for (int k = 0; k < 8; ++k) {
                const float a = static_cast<float>(k) * 0.785398f;
                stroke(c, {{cx + 3.5f * std::cos(a), cy + 3.5f * std::sin(a)}, {cx + 8.5f * std::cos(a), cy + 8.5f * std::sin(a)}}, 2.0f, mark);
            }
            break;
        case Symbol::star: {
            std::vector<std::pair<float, float>> star;
            for (int k = 0; k < 10; ++k) {
                const float a = -1.5708f + static_cast<float>(k) * 0.628319f;
                const float r = k % 2 == 0 ? 9.0f : 3.8f;
                star.emplace_back(cx + r * std::cos(a), cy + 0.5f + r * std::sin(a));
            }
            paint(c, [&](float x, float y) { return in_polygon(x, y, star); }, [&](float, float y) { return mix(mark, {255, 230, 150, 240}, (y - 7) / 18); });
            break;
        }
        case Symbol::tick: stroke(c, {{10, 16.5f}, {14.5f, 21}, {22, 11}}, 2.8f, mark); break;
        case Symbol::cross:
            stroke(c, {{11, 11}, {21, 21}}, 2.8f, mark);
            stroke(c, {{21, 11}, {11, 21}}, 2.8f, mark);
            break;
    }
    c.grain(0.06f, static_cast<std::uint32_t>(base[1]) << 8 | static_cast<std::uint32_t>(symbol));
    return c;
}

Canvas empty_badge() {
    Canvas c(32, 32, kClear);
    constexpr float cx = 16, cy = 16;
    paint(
        c, [&](float x, float y) { return std::hypot(x - cx, y - cy) <= 15.2f; },
        [&](float x, float y) {
            const float r = std::hypot(x - cx, y - cy);
            // A grey ring round a dark, see-through well.
            if (r > 12.6f) return mix({200, 200, 205, 220}, {70, 70, 78, 220}, (y - 1) / 30);
            return mix({20, 22, 28, 150}, {60, 62, 72, 150}, (y - 3) / 26);
        });
    c.grain(0.08f, 0xe111);
    return c;
}

Canvas gauge_frame() {
    Canvas c(64, 256, kClear);
    // The scene draws the level over 16..34 by 4..164 of this picture.
    constexpr float tx0 = 16, ty0 = 4, tx1 = 34, ty1 = 164, dial_x = 25, dial_y = 206, dial_r = 22;
    paint(
        c, [&](float x, float y) { return box_distance(x, y, tx0 - 4, ty0 - 4, tx1 + 4, ty1 + 6, 8) <= 0 || std::hypot(x - dial_x, y - dial_y) <= dial_r; },
        [&](float x, float y) {
            // Silver, lit from the left.
            const float across = std::clamp((x - (tx0 - 4)) / (tx1 - tx0 + 8), 0.0f, 1.0f);
            return mix(mix({236, 238, 246, 255}, {96, 100, 116, 255}, across), kInk, std::min(1.0f, y / 600.0f));
        });
    // The empty tube: dark glass with a pale streak down its left.
    paint(
        c, [&](float x, float y) { return box_distance(x, y, tx0, ty0, tx1, ty1, 5) <= 0; },
        [&](float x, float y) {
            const float across = (x - tx0) / (tx1 - tx0);
            Rgba glass = mix({30, 36, 52, 200}, {12, 14, 22, 200}, across);
            if (across > 0.15f && across < 0.3f) glass = mix(glass, {190, 200, 230, 200}, 0.3f);
            return mix(glass, {40, 44, 70, 200}, y / ty1);
        });
    // Marks every fifth of the way up, beside the tube.
    for (int k = 0; k <= 5; ++k) {
        const float y = ty1 - (ty1 - ty0) * static_cast<float>(k) / 5;
        stroke(c, {{tx1 + 7, y}, {tx1 + (k % 5 == 0 ? 18.0f : 13.0f), y}}, 2.0f, {230, 232, 240, 255});
    }
    // The dial at the foot: a face of the seeker's gold with a star on it.
    paint(
        c, [&](float x, float y) { return std::hypot(x - dial_x, y - dial_y) <= dial_r - 4; },
        [&](float x, float y) { return sphere_shade(kGold, {110, 64, 8, 255}, (x - dial_x) / (dial_r - 4), (y - dial_y) / (dial_r - 4)); });
    std::vector<std::pair<float, float>> star;
    for (int k = 0; k < 10; ++k) {
        const float a = -1.5708f + static_cast<float>(k) * 0.628319f;
        const float r = k % 2 == 0 ? 12.0f : 5.0f;
        star.emplace_back(dial_x + r * std::cos(a), dial_y + 1 + r * std::sin(a));
    }
    paint(c, [&](float x, float y) { return in_polygon(x, y, star); }, [&](float, float y) { return mix({255, 252, 235, 255}, {240, 200, 110, 255}, (y - dial_y + 12) / 24); });
    c.grain(0.05f, 0x9a6e);
    return c;
}

Canvas gauge_level(Rgba base) {
    Canvas c(16, 128, kClear);
    const Rgba light = mix(base, kWhite, 0.6f), dark = mix(base, kInk, 0.5f);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 16; ++x) {
            const float across = (static_cast<float>(x) + 0.5f) / 16;
            // A rod lit from the left, brighter toward its top.
            Rgba s = across < 0.3f ? mix(light, base, across / 0.3f) : mix(base, dark, (across - 0.3f) / 0.7f);
            s = mix(s, light, 0.25f * (1 - static_cast<float>(y) / 127));
            if ((y + 2 * x) % 16 < 2) s = mix(s, light, 0.3f);  // rising bubbles
            c.at(x, y) = s;
        }
    c.grain(0.05f, static_cast<std::uint32_t>(base[0]) << 8 | base[1]);
    return c;
}

}  // namespace zvk_testing::game_data
