// Fonts baked through FreeType at the sizes asked for, between frames.

#include <functional>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gpu/test_fixture.hpp"
#include "testing/font_fixtures.hpp"
#include "testing/gui_harness.hpp"

namespace {

using zvk_testing::Harness;

// Hands each frame to a function, so that a test can write its frame body as a lambda.
struct FontApp : gui::App {
    std::function<void(gui::Context&)> fn;
    void frame(gui::Context& c) override { fn(c); }
    std::array<float, 4> clear_colour() const override { return {0, 0, 0, 1}; }
};

// `setup` runs while the app is being made, so the sizes it asks for are on record before the
// first frame. Both functions are copied into the result, but what they capture by reference must
// outlive the harness.
gui::Creator creator(std::function<void(gui::Context&)> setup, std::function<void(gui::Context&)> fn) {
    return [setup, fn](gui::Context& c, const std::optional<gui::RenderState>&) {
        auto font = c.fonts().add_font_file("sans", zvk_testing::dejavu_sans());
        EXPECT_TRUE(font) << font.error();
        c.fonts().set_family("body", {"sans"});
        setup(c);
        auto app = std::make_unique<FontApp>();
        app->fn = fn;
        return app;
    };
}

// Undoes the baking scale: a font of 26 pixels with a scale of 0.5 counts as 13 points.
float points(const ImFont* f) { return f->FontSize * f->Scale; }

class GuiFonts : public gpu::testing::GpuTest {};

// The rows of column band [x0, x1) that hold any lit pixel.
int lit_rows(const Harness& h, const std::vector<std::uint8_t>& frame, int x0, int x1) {
    // Measures from the first lit row to the last, both included, so dark rows between them count
    // too. The threshold of 100 leaves out faint antialiased edges, and a band with nothing lit
    // gives 0.
    int top = -1, bottom = -1;
    for (int y = 0; y < int(h.frame_height()); ++y) {
        for (int x = x0; x < x1; ++x) {
            if (h.pixel(frame, {float(x), float(y)})[0] > 100) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST_F(GuiFonts, OneFamilyAtThreeSizesInOneFrameRendersAtThreeHeights) {
    const float sizes[] = {13, 20, 36};
    auto made = Harness::start(
        creator([&](gui::Context& c) { for (float s : sizes) c.font("body", s); },
                [&](gui::Context& c) {
                    ImDrawList* list = ImGui::GetForegroundDrawList();
                    for (int i = 0; i < 3; ++i) {
                        ImFont* f = c.font("body", sizes[i]);
                        EXPECT_FLOAT_EQ(points(f), sizes[i]);
                        // The letters start at x = 10, 70 and 130, each in a column band of its
                        // own for `lit_rows`.
                        list->AddText(f, sizes[i], ImVec2(10.0f + 60.0f * float(i), 10), IM_COL32_WHITE, "H");
                    }
                }),
        {200, 80}, zvk_testing::HarnessGpu{device, queue, adapter()});
    ASSERT_TRUE(made) << made.error();
    Harness& h = **made;
    h.frame();
    auto frame = h.read_frame();
    ASSERT_TRUE(frame) << frame.error();
    const int heights[] = {lit_rows(h, *frame, 0, 60), lit_rows(h, *frame, 60, 120), lit_rows(h, *frame, 120, 200)};
    // Also fails when nothing was drawn, since the height is then 0.
    EXPECT_GT(heights[0], 5);
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_LT(heights[1], heights[2]);
    // A capital's height goes with the size.
    EXPECT_NEAR(float(heights[2]) / float(heights[0]), 36.0f / 13.0f, 0.5f);
}

TEST(GuiFontSizes, ASizeAskedInsideAFrameTakesEffectFromTheNextOne) {
    std::vector<float> seen;
    // Only 13 is asked for in the setup. The first frame's request for 48 gets 13 and records the
    // new size, which the rebuild before the second frame bakes.
    auto made = Harness::start(creator([](gui::Context& c) { c.font("body", 13); },
                                       [&seen](gui::Context& c) { seen.push_back(points(c.font("body", 48))); }),
                               {200, 80});
    ASSERT_TRUE(made) << made.error();
    (*made)->frame();
    (*made)->frame();
    // Stops here on any other count, as the lines below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FLOAT_EQ(seen[0], 13) << "the nearest baked size stands in";
    EXPECT_FLOAT_EQ(seen[1], 48);
}

TEST(GuiFontSizes, FontsAreBakedAtThePixelsPerPointAndHoldTheSymbols) {
    ImFont* font = nullptr;
    // The pointer is fetched again in every frame, because a rebuild frees the font it pointed to.
    auto made = Harness::start(creator([](gui::Context& c) { c.font("body", 13); },
                                       [&font](gui::Context& c) { font = c.font("body", 13); }),
                               {200, 80}, std::nullopt, 2.0f);
    ASSERT_TRUE(made) << made.error();
    (*made)->frame();
    ASSERT_TRUE(font);
    // 13 points at 2 pixels per point.
    EXPECT_FLOAT_EQ(font->FontSize, 26);
    EXPECT_FLOAT_EQ(points(font), 13);
    for (ImWchar c : {0xE9, 0xD7, 0x2190, 0x2191, 0x2192, 0x2193, 0x2026}) {
        // The lookup without fallback returns null for a missing glyph, where the plain one would
        // hide the gap behind a substitute.
        EXPECT_TRUE(font->FindGlyphNoFallback(c)) << std::hex << c;
    }
    // The pixels per point changing rebakes the fonts.
    (*made)->input.pixels_per_point = 1;
    (*made)->frame();
    // The last frame stored a new pointer, so this reads the rebaked font and not the freed one.
    EXPECT_FLOAT_EQ(font->FontSize, 13);
}

TEST(GuiFontSizes, FacesFreeTypeCannotReadAreRefused) {
    gui::Fonts fonts;
    const auto junk = fonts.add_font("junk", {0, 1, 0, 0, 9, 9, 9});
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.error(), "font junk: not a font FreeType can read");
    const auto missing = fonts.add_font_file("gone", "/nonexistent/font.ttf");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("cannot read"), std::string::npos);
    // The refused face was never stored, so the family is known but empty.
    fonts.set_family("body", {"junk"});
    // A family of nothing readable falls back to ImGui's own font.
    ImFontAtlas atlas;
    // Records the size before the build, so that `build` meets an entry whose family has no faces
    // and must skip it.
    fonts.font("body", 20);
    EXPECT_TRUE(fonts.build(atlas, 1));
    // The entry still has no font, so the answer is `first_`, which is added to the atlas ahead of
    // all others.
    EXPECT_EQ(fonts.font("body", 20), atlas.Fonts[0]);
}

}  // namespace
