// The logo carried by the program: a valid PNG, 512 x 512 as the window's
// icon and as the "logo" texture.
#include "zvk_style/logo.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "testing/gui_harness.hpp"
#include "testing/run_command.hpp"
#include "testing/temp_dir.hpp"
#include "zvk_style/logo_png.hpp"

namespace {

TEST(StyleLogo, TheEmbeddedPictureIsAPngOf512Squared) {
    const auto picture = zvk_style::icon();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 512u);
    EXPECT_EQ(picture->height, 512u);
    EXPECT_EQ(picture->pixels.size(), 512u * 512u * 4u);
    // Transparent corners, an opaque middle.
    EXPECT_EQ(picture->pixels[3], 0);
    EXPECT_EQ(picture->pixels[(256u * 512u + 256u) * 4u + 3u], 255);

    if (zvk_testing::have_program("pngcheck")) {
        const zvk_testing::TempDir dir;
        const auto path = dir.write("logo.png", zvk_style::logo_png());
        const auto check = zvk_testing::run_command("pngcheck " + zvk_testing::shell_quoted(path.string()));
        EXPECT_EQ(check.status, 0) << check.output;
    }

    auto h = zvk_testing::Harness::start_frames([](gui::Context&) {}, {64, 64});
    ASSERT_TRUE(h) << h.error();
    const auto texture = zvk_style::logo((*h)->context());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 512u);
    EXPECT_EQ(texture->height(), 512u);
}

}  // namespace
