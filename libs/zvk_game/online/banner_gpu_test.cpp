// The online banner through the overlay on the software GPU driver: its
// backdrop, its glyphs uploaded once per key and screen size, and the
// picture read back.

#include "zvk_game/online/banner.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "gpu/test_fixture.hpp"
#include "testing/font_fixtures.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_game/fe/write_png.hpp"
#include "zvk_game/play/draw.hpp"

namespace {

namespace fs = std::filesystem;
using zvk_game::online::Banner;

// Gives each test a GPU, an overlay and a temporary folder with its own font list. The overlay is
// optional because it can only be made once SetUp has a device.
class BannerGpuTest : public gpu::testing::GpuTest {
protected:
    zvk_testing::TempDir dir;
    zvk_render::Gpu gpu;
    std::optional<zvk_render::overlay::Overlay> overlay;

    // A banner reading the test's list, not the process's pack stack.
    Banner banner() const {
        Banner b;
        // The path is captured by value, so the function stays valid after it is moved out with
        // the banner. A read error becomes an empty result, which the banner treats as having no
        // font.
        b.font_list = [path = dir.path() / "remastered" / "fonts.txt"]() -> std::optional<zvk_text::FontList> {
            auto read = zvk_text::FontList::read(path);
            return read ? std::optional(std::move(*read)) : std::nullopt;
        };
        return b;
    }

    void SetUp() override {
        GpuTest::SetUp();
        // A fatal failure in the base only returns from the base's SetUp, so without this check
        // the lines below would go on without a usable device.
        if (HasFatalFailure()) return;
        gpu = zvk_render::Gpu{gpu::Instance{}, adapter(), device, queue};
        overlay = zvk_game::play::white_overlay(gpu, gpu::TextureFormat::Rgba8Unorm);
        fs::create_directories(dir.path() / "remastered");
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before a test reads it.
        std::ofstream(dir.path() / "remastered" / "fonts.txt")
            << zvk_testing::font_list_text({{"TiepoloBlkITCTT", zvk_testing::dejavu_sans()}});
    }
    void TearDown() override {
        // The overlay and the GPU handles are let go before the base tears down what they were
        // made from.
        overlay.reset();
        gpu = zvk_render::Gpu{};
        GpuTest::TearDown();
    }

    std::vector<std::uint8_t> draw(const std::vector<zvk_render::overlay::OverlayQuad>& quads, std::uint32_t w,
                                   std::uint32_t h) {
        const auto target = zvk_render::overlay::OverlayTarget::create(device, w, h);
        overlay->draw(gpu, target.view, std::array<double, 4>{1, 1, 1, 1}, quads);
        return target.read_rgba(gpu).value();
    }
};

TEST_F(BannerGpuTest, BackdropGlyphsOnceAndAgainAfterAResize) {
    Banner banner = this->banner();
    const std::vector<std::string> lines = {"Waiting for the other player...", "nothing heard for 3 s"};
    const std::array<float, 4> span{0, 0, 512, 512};
    const auto first = banner.quads(*overlay, gpu, lines, 320, 240, span);
    ASSERT_TRUE(std::holds_alternative<zvk_text::TextFont>(banner.font));
    // The two lines hold 44 characters other than spaces, so 20 quads is a loose floor that
    // doesn't depend on exact shaping.
    ASSERT_GT(first.size(), 20u);
    // The backdrop: black at 0.6 from 226 to 238 + 30 × 2.
    EXPECT_EQ(first[0].texture, 0u);
    EXPECT_EQ(first[0].key, 0u);
    EXPECT_FLOAT_EQ(first[0].corners[0].pos[1], 226);
    EXPECT_FLOAT_EQ(first[0].corners[3].pos[1], 298);
    for (const auto& corner : first[0].corners) EXPECT_EQ(corner.colour, (std::array<float, 4>{0, 0, 0, 0.6f}));

    // A set, because a letter that occurs twice gives two quads with one texture key.
    std::set<std::uint64_t> keys;
    for (std::size_t i = 1; i < first.size(); ++i) {
        keys.insert(first[i].texture);
        EXPECT_TRUE(overlay->has_texture(first[i].texture));
        EXPECT_EQ(first[i].texture >> 62, 1u);  // bit 62 set, bit 63 clear
        EXPECT_EQ(first[i].key, 1u);  // the glyphs sort above the backdrop
    }
    EXPECT_EQ(banner.uploaded, std::unordered_set<std::uint64_t>(keys.begin(), keys.end()));
    const std::size_t images = banner.renderer.cached();

    // The same lines again: nothing new is made or uploaded.
    const auto again = banner.quads(*overlay, gpu, lines, 320, 240, span);
    EXPECT_EQ(again.size(), first.size());
    EXPECT_EQ(banner.renderer.cached(), images);
    EXPECT_EQ(banner.uploaded.size(), keys.size());

    // A new size drops every upload and makes them again at that size.
    const auto bigger = banner.quads(*overlay, gpu, lines, 640, 480, span);
    EXPECT_EQ(banner.width, 640u);
    std::set<std::uint64_t> new_keys;
    for (std::size_t i = 1; i < bigger.size(); ++i) new_keys.insert(bigger[i].texture);
    // A key may turn up at both sizes and is then uploaded anew, so only keys missing from the new
    // set must be gone from the overlay.
    for (const std::uint64_t key : keys)
        if (!new_keys.contains(key)) {
            EXPECT_FALSE(overlay->has_texture(key));
        }
    for (const std::uint64_t key : new_keys) EXPECT_TRUE(overlay->has_texture(key));
    EXPECT_EQ(banner.uploaded.size(), new_keys.size());

    // On white: the backdrop's corner darkened to 0.4, the text white
    // inside it, and the picture outside untouched.
    const std::vector<std::uint8_t> rgba = draw(bigger, 640, 480);
    // Reads the red byte alone, which is enough because the backdrop, the text and the background
    // are all shades of grey.
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return rgba[(y * 640 + x) * 4]; };
    // Row 215 lies in the strip between the backdrop's top at 226 and the first line at 234. White
    // under black at 0.6 leaves 0.4 × 255 = 102, with 3 allowed for rounding.
    EXPECT_NEAR(at(2, 230 * 480 / 512), 102, 3);
    EXPECT_EQ(at(2, 100), 255);
    std::size_t bright = 0;
    // Rows 219 to 246 cover the first line. The bare backdrop is near 102 there, so only glyph
    // pixels can pass 200.
    for (std::uint32_t x = 0; x < 640; ++x)
        for (std::uint32_t y = 234 * 480 / 512; y < 264 * 480 / 512; ++y) bright += at(x, y) > 200;
    EXPECT_GT(bright, 100u);

    const fs::path png = dir.path() / "banner.png";
    ASSERT_TRUE(zvk_game::fe::write_png(png, 640, 480, rgba));
    // The outside check of the PNG runs only where the program is installed; the write itself is
    // tested either way.
    if (zvk_testing::have_program("pngcheck")) {
        EXPECT_EQ(zvk_testing::run_command("pngcheck -q " + zvk_testing::shell_quoted(png.string())).status, 0);
    }
}

TEST_F(BannerGpuTest, WithoutAFontOnlyTheBackdropDraws) {
    // The list has to go before quads is called, as the banner reads it on its first call. The
    // missing file then leaves the font as Failed and the result with one quad.
    fs::remove(dir.path() / "remastered" / "fonts.txt");
    Banner banner = this->banner();
    const auto quads = banner.quads(*overlay, gpu, {"Paused", "P to play on"}, 320, 240, {0, 0, 512, 512});
    EXPECT_EQ(quads.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Banner::Failed>(banner.font));
}

}  // namespace
