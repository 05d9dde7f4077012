#pragma once
// The renderer's GPU tests: the GPU layer's headless fixture (validation on,
// any message fails the test) lent as a `Gpu`, and pictures kept as PNGs
// beside the tests.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gpu/test_fixture.hpp"
#include "zvk_render/gpu.hpp"
#include "zvk_render/renderer.hpp"

namespace zvk_render::testing {

class RenderTest : public gpu::testing::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (HasFatalFailure()) return;
        gpu = Gpu{gpu::Instance{}, adapter(), device, queue};
    }

    void TearDown() override {
        renderer.reset();
        gpu = Gpu{};
        GpuTest::TearDown();
    }

    Renderer& make_renderer(gpu::TextureFormat format = gpu::TextureFormat::Rgba8UnormSrgb) {
        renderer = Renderer::create(device, queue, format);
        return *renderer;
    }

    Gpu gpu;
    std::optional<Renderer> renderer;
};

// The sRGB byte of a linear value in 0..1.
inline int srgb_byte(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    const double encoded = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<int>(std::lround(encoded * 255.0));
}

// Compares RGBA bytes with the PNG golden/<name>.png beside the tests,
// 1/255 per channel; ZVK_GOLDEN=write rewrites the PNG instead. Gives a
// message on a mismatch, none on a match.
std::optional<std::string> match_golden(const std::string& name, std::uint32_t width, std::uint32_t height,
                                        const std::vector<std::uint8_t>& rgba);

}  // namespace zvk_render::testing
