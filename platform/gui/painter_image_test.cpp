// Rounded rectangles filled with a texture: the shape log and the draw
// list's coordinates.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/painter.hpp"
#include "testing/gui_harness.hpp"

namespace {

using gui::Rect;
using gui::Vec2;

TEST(GuiPainterImage, ARoundedImageSpreadsItsCoordinatesOverTheRectangle) {
    const Rect rect{{10, 20}, {110, 70}};
    const Rect uv{{0.25f, 0}, {0.75f, 1}};
    std::vector<ImDrawVert> drawn;
    std::vector<gui::TextureId> textures;
    auto h = zvk_testing::Harness::start_frames(
        [&](gui::Context& c) {
            ImDrawList* list = ImGui::GetForegroundDrawList();
            gui::Painter p(list, {{0, 0}, {200, 100}}, c.recorder());
            p.rounded_image(7, rect, 8, uv, {200, 200, 200, 200});
            p.rounded_image(7, {{NAN, 0}, {1, 1}}, 8, uv, {200, 200, 200, 200});
            drawn.assign(list->VtxBuffer.begin(), list->VtxBuffer.end());
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                if (cmd.ElemCount > 0) textures.push_back(gui::texture_id(cmd.TextureId));
            }
        },
        {200, 100});
    ASSERT_TRUE(h) << h.error();
    (*h)->frame();
    ASSERT_EQ((*h)->recorder.shapes.size(), 1u);
    const gui::Shape& shape = (*h)->recorder.shapes[0];
    EXPECT_EQ(shape.kind, gui::ShapeKind::Image);
    EXPECT_EQ(shape.points, (std::vector<Vec2>{rect.min, rect.max, uv.min, uv.max}));
    EXPECT_EQ(shape.rounding, 8);
    EXPECT_EQ(textures, std::vector<gui::TextureId>{7});
    // More than a plain quad: the corners are rounded.
    ASSERT_GT(drawn.size(), 4u);
    // The anti-aliased fringe half a point outside keeps the edge's coordinate.
    for (const ImDrawVert& v : drawn) {
        EXPECT_NEAR(v.uv.x, std::clamp(0.25f + (v.pos.x - 10) / 100 * 0.5f, 0.25f, 0.75f), 1e-5f);
        EXPECT_NEAR(v.uv.y, std::clamp((v.pos.y - 20) / 50, 0.0f, 1.0f), 1e-5f);
    }
}

}  // namespace
