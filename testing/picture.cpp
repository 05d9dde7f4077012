/*
 * Makes a repeatable RGBA picture from a seed, and scores the error between two byte buffers in
 * decibels.
 */
#include "testing/picture.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace zvk_testing {

std::vector<std::uint8_t> gradient_and_noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // One draw shared by the pixel's channels, -4 to 4; each channel then adds its own -1
            // to 1. Adding or reordering draws changes the picture that a seed gives.
            const int light = static_cast<int>(random() % 9) - 4;
            const int base[4] = {static_cast<int>(x * 255 / w), static_cast<int>(y * 255 / h),
                                 static_cast<int>((x + y) * 127 / (w + h)) + 64, 255 - static_cast<int>(x * 200 / w)};
            for (int c = 0; c < 4; ++c) {
                const int v = base[c] + light + static_cast<int>(random() % 3) - 1;
                rgba[(std::size_t{y} * w + x) * 4 + c] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        }
    }
    return rgba;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // A mean of 1, every byte off by one, gives about 48.1 dB. Empty input divides by 1 and comes
    // out infinite, like equal pictures.
    const double mse = sum / double(std::max<std::size_t>(1, a.size()));
    if (mse == 0) return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace zvk_testing
