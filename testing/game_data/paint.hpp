#pragma once
// Procedural pictures for the synthetic game's textures: an RGBA canvas
// with a few painting steps, written as a one-image bank with its mips.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zvk_testing::game_data {

using Rgba = std::array<std::uint8_t, 4>;

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row by row, top first

    Canvas(int w, int h, Rgba fill) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}

    Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // Clipped to the canvas; coordinates wrap when `wrap` is set.
    void set(int x, int y, Rgba c, bool wrap = false);
    void rect(int x0, int y0, int x1, int y1, Rgba c);
    void disc(float cx, float cy, float r, Rgba c);
    // A stroke of width `w` from (x0, y0) to (x1, y1).
    void line(float x0, float y0, float x1, float y1, float w, Rgba c);
    // Every pixel scaled by 1 + amount * (noise - 0.5), a repeatable grain.
    void grain(float amount, std::uint32_t seed);
};

Rgba mix(Rgba a, Rgba b, float t);

// A small repeatable hash of a few integers into 0..1.
float hash01(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0);

// The bank of one 32-bit image named `image` holding the canvas, with its
// box-filtered mips down to a side of 1, or `levels` levels in all. Sides
// are powers of two.
std::vector<std::uint8_t> canvas_bank(std::string_view image, const Canvas& canvas, std::size_t levels = 16);

// The canvas as an 8-bit RGBA PNG file, as packs hold their pictures.
std::vector<std::uint8_t> canvas_png(const Canvas& canvas);

// Smooth value noise in 0..1 over cells of `cell` pixels, wrapping every
// `period` cells across.
float smooth_noise(float x, float y, float cell, int period, std::uint32_t seed);

}  // namespace zvk_testing::game_data
