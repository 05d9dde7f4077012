// A framed outline drawn on the software driver and read back: the gold
// line's texels repeat along the edges. The frame is kept as a PNG for a
// reviewer to open.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "gpu/test_fixture.hpp"
#include "testing/paint_capture.hpp"
#include "testing/png_writer.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_assets/png_encode.hpp"
#include "zvk_style/ornate/painters.hpp"

namespace {

using gui::Vec2;
using zvk_style::ornate::Art;

// Takes the device and queue from the GPU fixture, so the capture has to be gone before the
// fixture tears them down.
class StyleReadback : public gpu::testing::GpuTest {};

// Builds RGBA samples for write_png, row by row from the top. The callback sees only x, so the
// rows are all alike and a pattern varies along the picture's length only.
std::vector<std::uint16_t> filled(std::uint32_t w, std::uint32_t h,
                                  const std::function<std::array<std::uint16_t, 4>(std::uint32_t)>& at_x) {
    std::vector<std::uint16_t> out;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            for (auto v : at_x(x)) out.push_back(v);
        }
    }
    return out;
}

TEST_F(StyleReadback, TheGoldLineRepeatsAlongTheEdgesOfAFramedOutline) {
    zvk_testing::TempDir dir;
    // Four red texels, then four blue.
    dir.write("gold_line.png", zvk_testing::write_png({8, 4, 6, 8, filled(8, 4, [](std::uint32_t x) {
                                                           return x < 4 ? std::array<std::uint16_t, 4>{255, 0, 0, 255}
                                                                        : std::array<std::uint16_t, 4>{0, 0, 255, 255};
                                                       })}));
    // The corner is plain green, a colour the line lacks, so a sample shows which of the two
    // pictures was painted there.
    dir.write("corner.png", zvk_testing::write_png({16, 16, 6, 8, filled(16, 16, [](std::uint32_t) {
                                                        return std::array<std::uint16_t, 4>{0, 255, 0, 255};
                                                    })}));
    auto capture = zvk_testing::PaintCapture::start({400, 300}, zvk_testing::HarnessGpu{device, queue, adapter()});
    ASSERT_TRUE(capture);
    {
        // The inner block ends the Art, and with it the textures it holds, before the capture is
        // reset below.
        const Art art = Art::load(capture->context(), dir.path());
        ASSERT_TRUE(has_frame(art, {false}));
        // Corners 32 wide: two points a texel, the line 8 thick and 16 long a repeat.
        capture->paint([&](gui::Context&, gui::Painter& p) {
            zvk_style::ornate::outline(p, {{0, 0}, {400, 300}}, art, 0, 32);
        });
        auto frame = capture->harness().read_frame();
        ASSERT_TRUE(frame) << frame.error();
        // Compares red, green and blue with a tolerance of 8 a channel to allow for filtering and
        // rounding on the driver; alpha is not compared.
        const auto near = [&](Vec2 at, std::array<std::uint8_t, 4> want) {
            const auto got = capture->harness().pixel(*frame, at);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(got[c]) - int(want[c])) > 8) return false;
            }
            return true;
        };
        // The top and bottom edges are 400 - 64 = 336 long, which is exactly 21 repeats of 16.
        for (int j = 0; j < 21; ++j) {
            const float along = 32 + 16.0f * j;
            SCOPED_TRACE(j);
            // Samples are taken at the middle of each colour, furthest from the blended seams: red
            // covers the first 8 points of a repeat and blue the next 8, so their middles are 4
            // and 12. The line lies from 2 to 10 points inside the edge, so 6 is its middle.
            EXPECT_TRUE(near({along + 4, 6}, {255, 0, 0, 255}));
            EXPECT_TRUE(near({along + 12, 6}, {0, 0, 255, 255}));
            EXPECT_TRUE(near({along + 4, 294}, {255, 0, 0, 255}));
            // The side edges hold 236 / 16 = 14.75 repeats, so only the first 14 have both colours
            // whole.
            if (j < 14) {
                EXPECT_TRUE(near({6, along + 4}, {255, 0, 0, 255}));
                EXPECT_TRUE(near({394, along + 12}, {0, 0, 255, 255}));
            }
        }
        EXPECT_TRUE(near({10, 10}, {0, 255, 0, 255}));
        EXPECT_TRUE(near({390, 290}, {0, 255, 0, 255}));
        // The middle of the outline is left unpainted, so the black background shows.
        EXPECT_TRUE(near({200, 150}, {0, 0, 0, 255}));

        auto png = zvk_assets::png::encode_rgba(capture->harness().frame_width(), capture->harness().frame_height(),
                                                *frame);
        ASSERT_TRUE(png) << png.error();
        const auto path = std::filesystem::current_path() / "ornate_outline.png";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        std::printf("wrote %s\n", path.c_str());
        // pngcheck is optional: without it the picture is still written, and only this extra check
        // is left out.
        if (zvk_testing::have_program("pngcheck")) {
            const auto check = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
            EXPECT_EQ(check.status, 0) << check.output;
        }
    }
    // Released here, while the fixture's device and queue still exist.
    capture.reset();
}

}  // namespace
