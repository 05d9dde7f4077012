#pragma once
// Synthetic RGBA pictures for compression tests and benchmarks, and the
// error measure used to judge them.

#include <cstdint>
#include <vector>

namespace zvk_testing {

// Smooth gradients in every channel (alpha too) with a little noise, most
// of it shared by the channels as light noise is.
std::vector<std::uint8_t> gradient_and_noise(std::uint32_t width, std::uint32_t height, std::uint32_t seed);

// Peak signal-to-noise ratio of two equally sized byte pictures, in dB.
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace zvk_testing
