// The viewer's surface format: the first sRGB format the surface offers,
// else its preferred one; no configuration when it offers none.

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "zvk_game/tools/window_surface.hpp"

namespace {

using gpu::TextureFormat;

// Each case pairs an offer with the expected choice. The third offers two sRGB formats to show
// that the earlier one wins; the fourth has none, so its first format is kept; the last is empty
// and expects no configuration.
TEST(WindowSurface, TheFirstSrgbFormatWhenOffered) {
    const struct {
        std::vector<TextureFormat> offered;
        std::optional<TextureFormat> chosen;
    } cases[] = {
        {{TextureFormat::Bgra8Unorm, TextureFormat::Bgra8UnormSrgb}, TextureFormat::Bgra8UnormSrgb},
        {{TextureFormat::Bgra8Unorm}, TextureFormat::Bgra8Unorm},
        {{TextureFormat::Rgba8Unorm, TextureFormat::Rgba8UnormSrgb, TextureFormat::Bgra8UnormSrgb},
         TextureFormat::Rgba8UnormSrgb},
        {{TextureFormat::Rgba8Unorm, TextureFormat::Bgra8Unorm}, TextureFormat::Rgba8Unorm},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        gpu::SurfaceCapabilities capabilities;
        capabilities.formats = c.offered;
        const auto configuration = zvk_game::surface_configuration(capabilities, 640, 360);
        // Compares presence first, so the format is read only when both sides have one. The
        // offer's length is printed to help tell a failing case.
        ASSERT_EQ(configuration.has_value(), c.chosen.has_value()) << c.offered.size();
        // The empty offer ends here, as there is nothing more to compare.
        if (!configuration) continue;
        EXPECT_EQ(configuration->format, *c.chosen) << c.offered.size();
        EXPECT_EQ(configuration->width, 640u);
        EXPECT_EQ(configuration->height, 360u);
    }
}

}  // namespace
