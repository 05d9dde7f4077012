// Draws the program's logo, 512 x 512 RGBA: a gold-rimmed navy medallion
// with three hoops over a diamond, and writes it as PNG bytes in a C++
// source file that the style library compiles in.
//
// make_logo OUT.cpp [OUT.png]

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "zvk_assets/png_encode.hpp"

namespace {

constexpr int side = 512;
// Gives 4 x 4 = 16 sample points for each pixel.
constexpr int samples = 4;  // per axis, for smooth edges

struct Colour {
    float r, g, b, a;
};

// Puts one unmultiplied colour over another. For the diamond, alpha 0.85 over an opaque face gives
// a = 0.85 + 1 * 0.15 = 1, and each channel becomes 0.85 of the top plus 0.15 of the face.
Colour over(Colour top, Colour under) {
    const float a = top.a + under.a * (1 - top.a);
    // Two fully clear colours would otherwise divide by zero in `mix`.
    if (a <= 0) return {0, 0, 0, 0};
    const auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

constexpr Colour gold{212 / 255.0f, 166 / 255.0f, 74 / 255.0f, 1};
constexpr Colour pale_gold{246 / 255.0f, 227 / 255.0f, 176 / 255.0f, 1};
constexpr Colour dark_gold{140 / 255.0f, 106 / 255.0f, 42 / 255.0f, 1};
constexpr Colour navy{27 / 255.0f, 39 / 255.0f, 64 / 255.0f, 1};
constexpr Colour hover_navy{40 / 255.0f, 58 / 255.0f, 94 / 255.0f, 1};

// The picture at one point, centred coordinates, the medallion's radius 1.
Colour at(float x, float y) {
    const float r = std::hypot(x, y);
    Colour c{0, 0, 0, 0};
    if (r > 1) return c;
    // The face darkens towards the rim.
    const float t = std::clamp(r, 0.0f, 1.0f);
    c = {hover_navy.r + (navy.r - hover_navy.r) * t, hover_navy.g + (navy.g - hover_navy.g) * t,
         hover_navy.b + (navy.b - hover_navy.b) * t, 1};
    // The tests run from the inner band outwards and later ones overwrite: dark gold from 0.86,
    // gold from 0.93, pale gold from 0.97 to the edge.
    if (r > 0.86f) c = r > 0.93f ? gold : dark_gold;
    if (r > 0.97f) c = pale_gold;
    // A diamond beneath the hoops.
    if (std::abs(x) + std::abs(y - 0.28f) < 0.34f) c = over({gold.r, gold.g, gold.b, 0.85f}, c);
    // Three hoops: rings on posts.
    for (const float hx : {-0.42f, 0.0f, 0.42f}) {
        // y grows downwards, so the middle hoop stands higher than the outer two.
        const float hy = hx == 0.0f ? -0.22f : -0.1f;
        const float d = std::hypot(x - hx, y - hy);
        if (d > 0.13f && d < 0.18f) c = pale_gold;
        // The post starts at the ring's outer radius, 0.18 below its centre: for the middle hoop
        // it runs from y = -0.04 to 0.62.
        if (std::abs(x - hx) < 0.022f && y > hy + 0.18f && y < 0.62f) c = gold;
    }
    return c;
}

std::vector<std::uint8_t> draw() {
    std::vector<std::uint8_t> pixels(std::size_t{side} * side * 4);
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit at the centres of a pixel's sub-cells. The first is at 0.125 of
                    // pixel 0, which maps to about -0.9995.
                    const float x = ((float(px) + (float(sx) + 0.5f) / samples) / side) * 2.0f - 1.0f;
                    const float y = ((float(py) + (float(sy) + 0.5f) / samples) / side) * 2.0f - 1.0f;
                    // The scale shrinks the medallion to a radius of about 251 pixels out of 256,
                    // which leaves a clear margin for its smoothed edge.
                    const Colour c = at(x * 1.02f, y * 1.02f);
                    // Colours are summed weighted by alpha, so clear samples do not darken the
                    // edge.
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            }
            const float n = samples * samples;
            const std::size_t i = (std::size_t(py) * side + std::size_t(px)) * 4;
            const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            // Dividing by the summed alpha undoes that weighting. With 4 of 16 samples in opaque
            // gold, red stays 212 while alpha becomes 4 / 16, or 64.
            pixels[i] = byte(a > 0 ? r / a : 0);
            pixels[i + 1] = byte(a > 0 ? g / a : 0);
            pixels[i + 2] = byte(a > 0 ? b / a : 0);
            pixels[i + 3] = byte(a / n);
        }
    }
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program name too, so this accepts one or two paths.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_logo OUT.cpp [OUT.png]\n");
        return 2;
    }
    const auto png = zvk_assets::png::encode_rgba(side, side, draw());
    if (!png) {
        std::fprintf(stderr, "make_logo: %s\n", png.error().c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Made by make_logo: the logo as PNG bytes.\n#include \"zvk_style/logo_png.hpp\"\n\n"
           "namespace zvk_style {\nnamespace {\nconst std::uint8_t bytes[] = {\n";
    for (std::size_t i = 0; i < png->size(); ++i) {
        // The cast prints each byte as a number; without it the stream would write a raw
        // character. Lines break after 24 values.
        out << int((*png)[i]) << (i % 24 == 23 ? ",\n" : ",");
    }
    out << "\n};\n}  // namespace\n\nstd::span<const std::uint8_t> logo_png() { return bytes; }\n\n"
           "}  // namespace zvk_style\n";
    if (argc == 3) std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                                  std::streamsize(png->size()));
    // A failed open or write leaves the stream in a failed state, which gives status 1 here.
    return out ? 0 : 1;
}
