#include "testing/game_data/title_art.hpp"

#include <algorithm>

namespace zvk_testing::game_data {

Canvas title_backdrop(int width, int height, bool detailed) {
    // Laid out on a 64 x 64 grid, stretched to the size.
    const float kx = static_cast<float>(width) / 64.0f, ky = static_cast<float>(height) / 64.0f;
    Canvas c(width, height, {20, 24, 60, 255});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            c.at(x, y) = mix({18, 22, 70, 255}, {220, 120, 60, 255}, static_cast<float>(y) / static_cast<float>(height - 1));
    if (detailed) {
        for (std::uint32_t i = 0; i < 40; ++i) {
            const float x = hash01(i, 1) * static_cast<float>(width), y = hash01(i, 2) * 30.0f * ky;
            c.disc(x, y, 0.4f * ky * (0.5f + hash01(i, 3)), {240, 240, 255, 255});
        }
        for (int x = 0; x < width; x += std::max(1, width / 16))
            c.disc(static_cast<float>(x), 50 * ky, 0.6f * ky, {255, 230, 150, 255});
    }
    c.rect(0, static_cast<int>(52 * ky), width, height, {30, 110, 40, 255});
    c.disc(48 * kx, 14 * ky, 5 * ky, {250, 240, 200, 255});
    if (detailed) c.grain(0.08f, 7);
    return c;
}

Canvas title_crest(int width, int height, Rgba ring) {
    const float r = static_cast<float>(std::min(width, height)) / 32.0f;
    const float cx = static_cast<float>(width) / 2, cy = static_cast<float>(height) / 2;
    Canvas c(width, height, {0, 0, 0, 0});
    c.disc(cx, cy, 14 * r, {40, 30, 80, 255});
    c.disc(cx, cy, 10 * r, ring);
    c.disc(cx, cy, 7 * r, {40, 30, 80, 255});
    return c;
}

}  // namespace zvk_testing::game_data
