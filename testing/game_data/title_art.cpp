/*
 * Paints pictures in code: each function fills a fresh canvas from back to front, so later shapes
 * cover earlier ones, and returns it. The backdrop and the crest scale a small design grid to the
 * size asked for, while the buttons use fixed pixel positions.
 */
#include "testing/game_data/title_art.hpp"

#include <algorithm>

namespace zvk_testing::game_data {

Canvas title_backdrop(int width, int height, bool detailed) {
    // Laid out on a 64 x 64 grid, stretched to the size.
    const float kx = static_cast<float>(width) / 64.0f, ky = static_cast<float>(height) / 64.0f;
    Canvas c(width, height, {20, 24, 60, 255});
    // The last row reaches the full second colour, so the height must be at least 2: a single row
    // would give 0 / 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            c.at(x, y) = mix({18, 22, 70, 255}, {220, 120, 60, 255}, static_cast<float>(y) / static_cast<float>(height - 1));
    if (detailed) {
        for (std::uint32_t i = 0; i < 40; ++i) {
            const float x = hash01(i, 1) * static_cast<float>(width), y = hash01(i, 2) * 30.0f * ky;
            c.disc(x, y, 0.4f * ky * (0.5f + hash01(i, 3)), {240, 240, 255, 255});
        }
        // Below a width of 16 the division gives 0, and the floor of 1 is what lets the loop end.
        for (int x = 0; x < width; x += std::max(1, width / 16))
            c.disc(static_cast<float>(x), 50 * ky, 0.6f * ky, {255, 230, 150, 255});
    }
    c.rect(0, static_cast<int>(52 * ky), width, height, {30, 110, 40, 255});
    c.disc(48 * kx, 14 * ky, 5 * ky, {250, 240, 200, 255});
    if (detailed) c.grain(0.08f, 7);
    return c;
}

Canvas title_crest(int width, int height, Rgba ring) {
    // One unit is a 32nd of the smaller side: at 64 x 32 it is 1 pixel and the outer disc's radius
    // 14.
    const float r = static_cast<float>(std::min(width, height)) / 32.0f;
    const float cx = static_cast<float>(width) / 2, cy = static_cast<float>(height) / 2;
    Canvas c(width, height, {0, 0, 0, 0});
    c.disc(cx, cy, 14 * r, {40, 30, 80, 255});
    c.disc(cx, cy, 10 * r, ring);
    c.disc(cx, cy, 7 * r, {40, 30, 80, 255});
    return c;
}

Canvas menu_button(int sign) {
    constexpr Rgba gold{236, 196, 70, 255}, plate{40, 30, 80, 235}, light{250, 240, 200, 255};
    Canvas c(64, 32, {0, 0, 0, 0});
    c.rect(1, 1, 63, 31, gold);
    c.rect(3, 3, 61, 29, plate);
    switch (sign) {
    case 0:
        c.disc(32, 16, 9, gold);
        c.disc(32, 16, 6, plate);
        c.line(12, 24, 28, 14, 2, light);
        c.disc(30, 13, 3, {176, 110, 60, 255});
        break;
    case 1:
        // Large to small, each disc covers the last one's middle, so gold shows from 10 to 7 and
        // from 4 to 1.5.
        for (float r : {10.0f, 7.0f, 4.0f, 1.5f}) c.disc(32, 16, r, r == 7.0f || r == 1.5f ? plate : gold);
        break;
    default:
        for (int k = 0; k < 3; ++k) {
            c.rect(16, 9 + 7 * k, 48, 10 + 7 * k, light);
            // The half puts the knob midway between its bar's edges.
            c.disc(static_cast<float>(22 + 9 * k), static_cast<float>(9 + 7 * k) + 0.5f, 2.5f, gold);
        }
        break;
    }
    return c;
}

}  // namespace zvk_testing::game_data
