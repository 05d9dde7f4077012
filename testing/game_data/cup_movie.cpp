#include "testing/game_data/cup_movie.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "testing/game_data/title_art.hpp"

namespace zvk_testing::game_data {
namespace {

constexpr Rgba kGold{236, 196, 70, 255}, kDeepGold{110, 70, 18, 255}, kShine{255, 250, 225, 255};
constexpr Rgba kHollow{70, 44, 14, 255}, kPlinth{40, 30, 80, 255}, kPlinthEdge{236, 196, 70, 255};
constexpr float kPi = std::numbers::pi_v<float>;

float ease_out(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

// Where the cup stands at a time, in pixels: its centre line, the top of
// its rim, its height and the bowl's half width.
struct Pose {
    float cx = 0, top = 0, height = 0, half = 0, turn = 0;
};

Pose pose_at(int width, int height, float seconds) {
    Pose p;
    p.height = 0.5f * static_cast<float>(height);
    p.half = 0.34f * p.height;
    p.cx = static_cast<float>(width) / 2;
    // Up from below the picture over the first three and a half seconds,
    // to stand on the pitch's edge.
    const float rest = 0.33f * static_cast<float>(height);
    p.top = rest + (1 - ease_out(seconds / 3.5f)) * 0.75f * static_cast<float>(height);
    p.turn = 0.9f * seconds;
    return p;
}

// The cup's half width at `s`, 0 at the rim's top to 1 at the plinth's foot,
// in bowl half widths.
float profile(float s) {
    if (s < 0.5f) return std::sqrt(std::max(0.0f, 1 - (s / 0.56f) * (s / 0.56f))) * 0.9f + 0.1f;
    if (s < 0.74f) {
        const float knot = std::abs(s - 0.62f) / 0.04f;
        return knot < 1 ? 0.22f - 0.08f * knot : 0.13f;
    }
    if (s < 0.86f) return 0.13f + 0.45f * (s - 0.74f) / 0.12f;
    return 0.62f;
}

// The metal's colour across the body, from its left edge (0) to its right
// (kShades - 1): lit from the upper left, with engraved lines that turn
// with the cup.
constexpr int kShades = 256;
using Shades = std::array<Rgba, kShades>;

Shades body_shades(float turn) {
    Shades out{};
    for (int i = 0; i < kShades; ++i) {
        const float nx = 2 * (static_cast<float>(i) + 0.5f) / kShades - 1;
        const float facing = std::sqrt(std::max(0.0f, 1 - nx * nx));
        Rgba c = mix(kDeepGold, kGold, 0.25f + 0.75f * facing);
        const float spec = std::exp(-((nx + 0.4f) / 0.13f) * ((nx + 0.4f) / 0.13f));
        c = mix(c, kShine, spec);
        // Six lines round the cup, seen where they face the viewer.
        const float around = std::asin(std::clamp(nx, -1.0f, 1.0f)) + turn;
        const float line = std::abs(std::remainder(around, kPi / 3));
        if (line < 0.05f) c = mix(c, kDeepGold, 0.6f * facing);
        out[static_cast<std::size_t>(i)] = c;
    }
    return out;
}

// One handle, at the cup's angle `angle` (0 faces the viewer), as a chain
// of strokes from the rim down to the bowl's foot.
void handle(Canvas& c, const Pose& p, float angle) {
    const float side = std::sin(angle), w = 0.1f * p.half;
    const Rgba metal = mix(kDeepGold, kGold, 0.5f + 0.5f * std::abs(side));
    float px = 0, py = 0;
    for (int k = 0; k <= 16; ++k) {
        const float u = static_cast<float>(k) / 16;
        const float r = p.half * (0.95f + (0.45f - 0.95f) * u + 0.5f * std::sin(kPi * u));
        const float x = p.cx + r * side, y = p.top + p.height * (0.06f + 0.34f * u);
        if (k > 0) c.line(px, py, x, y, w, metal);
        px = x, py = y;
    }
}

// A four-pointed star of light, `size` pixels from the centre to a point.
void glint(Canvas& c, float x, float y, float size) {
    if (size < 1) return;
    c.line(x - size, y, x + size, y, std::max(1.0f, size / 10), kShine);
    c.line(x, y - size, x, y + size, std::max(1.0f, size / 10), kShine);
    c.line(x - size / 3, y - size / 3, x + size / 3, y + size / 3, std::max(1.0f, size / 14), kShine);
    c.line(x - size / 3, y + size / 3, x + size / 3, y - size / 3, std::max(1.0f, size / 14), kShine);
    c.disc(x, y, std::max(1.0f, size / 6), {255, 255, 255, 255});
}

// The glint's size at a time: a flash at 4.5 s and another at 7.5 s.
float glint_size(float seconds, float largest) {
    float k = 0;
    for (const float at : {4.5f, 7.5f}) {
        const float t = (seconds - at) / 0.6f;
        if (t > 0 && t < 1) k = std::max(k, std::sin(kPi * t));
    }
    return k * largest;
}

}  // namespace

CupMovie::CupMovie(int width, int height)
    : still_(title_backdrop(width, height, width >= 640)), canvas_(width, height, {0, 0, 0, 255}) {
    // The crest stands behind where the cup comes to rest.
    const int side = height * 3 / 4;
    const Canvas crest = title_crest(side, side, {196, 150, 52, 255});
    const int x0 = (width - side) / 2, y0 = height * 3 / 8 - side / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const Rgba& px = crest.pixels[static_cast<std::size_t>(y * side + x)];
            const int sx = x0 + x, sy = y0 + y;
            if (px[3] == 0 || sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
            still_.at(sx, sy) = mix(still_.at(sx, sy), px, 0.85f);
        }
    canvas_ = still_;
    painted_ = {0, 0, 0, 0};
}

void CupMovie::restore(const Box& b) {
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, canvas_.height); ++y) {
        const int x0 = std::max(b.x0, 0), x1 = std::min(b.x1, canvas_.width);
        if (x0 >= x1) continue;
        const auto row = static_cast<std::size_t>(y * canvas_.width);
        std::copy(still_.pixels.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(x0)),
                  still_.pixels.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(x1)),
                  canvas_.pixels.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(x0)));
    }
}

const Canvas& CupMovie::picture(unsigned index) {
    const float seconds = static_cast<float>(index) / kCupPicturesPerSecond;
    const Pose p = pose_at(canvas_.width, canvas_.height, seconds);
    restore(painted_);
    const float star = 0.5f * p.half;
    painted_ = {static_cast<int>(p.cx - 1.6f * p.half) - 2, static_cast<int>(p.top - star) - 2,
                static_cast<int>(p.cx + 1.6f * p.half) + 3, static_cast<int>(p.top + p.height) + 3};

    // The handles turn with the cup: the one behind it first.
    const float front = std::cos(p.turn) >= 0 ? p.turn : p.turn + kPi;
    handle(canvas_, p, front + kPi);

    const Shades shades = body_shades(p.turn);
    const int rows = static_cast<int>(p.height);
    for (int r = 0; r < rows; ++r) {
        const int y = static_cast<int>(p.top) + r;
        if (y < 0 || y >= canvas_.height) continue;
        const float s = (static_cast<float>(r) + 0.5f) / p.height;
        const float half = profile(s) * p.half;
        const bool plinth = s >= 0.86f;
        for (int x = static_cast<int>(p.cx - half); x <= static_cast<int>(p.cx + half); ++x) {
            if (x < 0 || x >= canvas_.width) continue;
            if (plinth) {
                canvas_.at(x, y) = s < 0.88f ? kPlinthEdge : kPlinth;
                continue;
            }
            const float nx = (static_cast<float>(x) + 0.5f - p.cx) / half;
            canvas_.at(x, y) = shades[static_cast<std::size_t>(std::clamp(static_cast<int>((nx + 1) / 2 * kShades), 0, kShades - 1))];
        }
    }
    // The rim: an ellipse of light metal round the dark hollow.
    const float rim = 0.08f * p.height;
    for (int y = static_cast<int>(p.top - rim); y <= static_cast<int>(p.top + rim); ++y)
        for (int x = static_cast<int>(p.cx - p.half); x <= static_cast<int>(p.cx + p.half); ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - p.cx) / p.half, dy = (static_cast<float>(y) + 0.5f - p.top) / rim;
            const float d = dx * dx + dy * dy;
            if (d <= 0.75f) canvas_.set(x, y, mix(kHollow, kDeepGold, dy + 0.5f));
            else if (d <= 1) canvas_.set(x, y, mix(kGold, kShine, 0.5f - 0.5f * dy));
        }
    handle(canvas_, p, front);

    glint(canvas_, p.cx + 0.62f * p.half, p.top - 0.05f * p.height, glint_size(seconds, star));
    return canvas_;
}

}  // namespace zvk_testing::game_data
