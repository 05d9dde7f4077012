// The renderer on the software driver, through the headless harness: every
// test fails on any validation message (the GPU fixture).

#include <functional>

#include <gtest/gtest.h>
#include <imgui.h>

#include "gpu/test_fixture.hpp"
#include "testing/gui_harness.hpp"

namespace {

using zvk_testing::Harness;

// A window over the whole screen without decoration or padding.
void full_window(const char* name, ImVec4 background) {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    // This colour and the two style variables below stay pushed until `end_window`, so the two
    // functions must be called in pairs. Without border and rounding, the background fills the
    // screen to its edges.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
}

void end_window() {
    ImGui::End();
    // The counts must match the pushes in `full_window`; a mismatch would leave ImGui's style
    // stacks unbalanced.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();
}

// Hands the fixture's device and queue to the GUI harness, so that textures made by a test can be
// sampled in the frames the harness draws.
class GuiRender : public gpu::testing::GpuTest {
protected:
    std::unique_ptr<Harness> start(std::function<void(gui::Context&)> fn, std::array<float, 4> clear = {0, 0, 0, 1},
                                   gui::Vec2 screen = {160, 120}) {
        auto made = Harness::start_frames(std::move(fn), screen, zvk_testing::HarnessGpu{device, queue, adapter()}, clear);
        // `ASSERT_TRUE` cannot be used in a function that returns a value, so a failed start is
        // recorded here and comes back as null, which each test checks before going on.
        EXPECT_TRUE(made) << made.error();
        return made ? std::move(*made) : nullptr;
    }

    // Draws one new frame and then reads it back, so each call also runs the test's frame
    // function. A failed read is recorded and gives an empty vector.
    std::vector<std::uint8_t> frame(Harness& h) {
        h.frame();
        auto bytes = h.read_frame();
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }

    // A native texture of one colour, cleared by a render pass.
    gpu::Texture solid(std::uint32_t side, gpu::Color colour) {
        gpu::Texture t = target(side, side);
        gpu::CommandEncoder encoder = device.create_command_encoder("solid");
        // The pass needs no draw: its load operation fills the texture.
        encoder.begin_render_pass({"solid", {{t.create_view(), gpu::LoadOp::Clear, gpu::StoreOp::Store, colour}}, {}}).end();
        queue.submit(encoder.finish());
        return t;
    }
};

void expect_near(std::array<std::uint8_t, 4> got, std::array<int, 3> want, const char* what) {
    // One step of tolerance allows for rounding in 8-bit blending. Alpha is not compared.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 1) << what << " channel " << c;
}

TEST_F(GuiRender, WindowColoursComeOutStraightAndPainterColoursPremultiplied) {
    // A window of #1B2740 over black.
    {
        auto h = start([](gui::Context&) {
            full_window("fill", ImVec4(27 / 255.0f, 39 / 255.0f, 64 / 255.0f, 1));
            end_window();
        });
        ASSERT_TRUE(h);
        auto f = frame(*h);
        expect_near(h->pixel(f, {80, 60}), {27, 39, 64}, "#1B2740");
    }
    // A painter's additive quad, alpha 0, over black adds its colour.
    {
        auto h = start([](gui::Context&) {
            ImDrawList* list = ImGui::GetForegroundDrawList();
            gui::use_premultiplied_colours(list);
            // The quad is written with the primitive calls, 6 indices and 4 vertices, because
            // `AddRectFilled` drops shapes whose alpha is 0.
            list->PrimReserve(6, 4);
            list->PrimRect(ImVec2(10, 10), ImVec2(100, 100), IM_COL32(100, 50, 0, 0));
            gui::use_straight_colours(list);
        });
        ASSERT_TRUE(h);
        auto f = frame(*h);
        expect_near(h->pixel(f, {50, 50}), {100, 50, 0}, "additive quad");
        expect_near(h->pixel(f, {120, 50}), {0, 0, 0}, "outside the quad");
        ASSERT_FALSE(h->draw().commands.empty());
        EXPECT_TRUE(h->draw().commands.back().premultiplied);
    }
    // Half a window's colour over white.
    {
        auto h = start(
            [](gui::Context&) {
                full_window("half", ImVec4(200 / 255.0f, 100 / 255.0f, 0, 0.5f));
                end_window();
            },
            {1, 1, 1, 1});
        ASSERT_TRUE(h);
        auto f = frame(*h);
        // At half alpha, 200 over 255 gives 227.5, 100 gives 177.5 and 0 gives 127.5, each within
        // one step of the values wanted here.
        expect_near(h->pixel(f, {80, 60}), {228, 178, 128}, "50 % over white");
    }
}

// 17,500 small rectangles, 70,000 vertices: in one window (one draw list
// beyond 16-bit indices) or half in each of two.
void rectangles(int from, int to) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    for (int i = from; i < to; ++i) {
        // 175 columns 3 points apart and 100 rows 4 points apart leave a gap of one point between
        // rectangles. The last one ends at (528, 403), inside the 540 x 420 screen.
        const float x = 4.0f + float(i % 175) * 3.0f, y = 4.0f + float(i / 175) * 4.0f;
        // The colour follows from the index, so a rectangle drawn with the wrong vertices is
        // likely to change the picture.
        const ImU32 colour = IM_COL32((i * 37) % 256, (i * 91) % 256, (i * 13) % 256, 255);
        list->AddRectFilled(ImVec2(x, y), ImVec2(x + 2, y + 3), colour);
    }
}

TEST_F(GuiRender, AFrameBeyondSixteenBitIndicesReadsBackAsItsSplitForm) {
    // The backgrounds must be clear, since the second full-screen window would otherwise hide the
    // rectangles of the first.
    const ImVec4 none(0, 0, 0, 0);
    auto one = start(
        [none](gui::Context&) {
            full_window("all", none);
            rectangles(0, 17500);
            end_window();
        },
        {0, 0, 0, 1}, {540, 420});
    // Each window here holds 35,000 rectangle vertices, which 16-bit indices can reach without an
    // offset, so this frame serves as the reference for the single list of 70,000.
    auto two = start(
        [none](gui::Context&) {
            full_window("first", none);
            rectangles(0, 8750);
            end_window();
            full_window("second", none);
            rectangles(8750, 17500);
            end_window();
        },
        {0, 0, 0, 1}, {540, 420});
    ASSERT_TRUE(one && two);
    const auto a = frame(*one);
    const auto b = frame(*two);
    // A lower bound, as the window may add vertices of its own to those of the rectangles.
    EXPECT_GE(one->draw().vertices, 70000u);
    bool offset = false;
    // Equal pictures alone would not show that the offset path ran, so at least one command must
    // carry a nonzero offset.
    for (const auto& c : one->draw().commands) offset = offset || c.vertex_offset > 0;
    EXPECT_TRUE(offset) << "the big list needs a vertex offset";
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    // The last rectangle is there.
    const int last = 17499;
    // Index 17499 is column 174 of row 99, so the point read is (527, 401), one point inside the
    // rectangle, and the colour wanted is (39, 89, 159).
    expect_near(one->pixel(a, {4.0f + float(last % 175) * 3 + 1, 4.0f + float(last / 175) * 4 + 1}),
                {(last * 37) % 256, (last * 91) % 256, (last * 13) % 256}, "last rectangle");
}

// Covers the default 160 x 120 screen in the foreground list, so the centre pixel shows the
// texture.
void image_over(gui::TextureId id) {
    ImGui::GetForegroundDrawList()->AddImage(gui::imgui_texture(id), ImVec2(0, 0), ImVec2(160, 120));
}

TEST_F(GuiRender, ANativeTextureIdRepointedShowsTheNewView) {
    gui::TextureId id = 0;
    // Captured by reference, so each frame draws whatever `id` holds by then; it is still 0 while
    // the harness starts.
    auto h = start([&id](gui::Context&) { image_over(id); });
    ASSERT_TRUE(h);
    auto& shared = *h->render_state()->renderer;
    {
        // The inner block gives the lock back before the next frame is drawn through the same
        // shared renderer.
        std::unique_lock lock(shared.mutex);
        // The texture handle is a temporary that ends with this statement, so the picture must
        // live on through what the renderer registered.
        id = shared.renderer.register_native_texture(solid(64, {1, 0, 0, 1}).create_view());
    }
    expect_near(h->pixel(frame(*h), {80, 60}), {255, 0, 0}, "red view");
    {
        std::unique_lock lock(shared.mutex);
        // The new texture differs in size as well as colour, so the id is not tied to the
        // dimensions of its first view.
        EXPECT_TRUE(shared.renderer.update_native_texture(id, solid(128, {0, 1, 0, 1}).create_view()));
        // This id was not given out, so the update must report false rather than make an entry.
        EXPECT_FALSE(shared.renderer.update_native_texture(id + 1000, solid(4, {0, 1, 0, 1}).create_view()));
    }
    expect_near(h->pixel(frame(*h), {80, 60}), {0, 255, 0}, "green view, same id");
}

TEST_F(GuiRender, AnOffscreenPictureDrawnInTheFrameShowsInThatFrame) {
    gpu::Texture picture = target(32, 32);
    gui::TextureId id = 0;
    double blue = 0;
    auto h = start([&](gui::Context&) {
        // The frame function submits its own pass while the GUI is still being built, so that work
        // is queued ahead of the GUI's drawing. In the wrong order, the second check would still
        // see the first blue.
        gpu::CommandEncoder encoder = device.create_command_encoder("offscreen");
        encoder.begin_render_pass({"offscreen", {{picture.create_view(), gpu::LoadOp::Clear, gpu::StoreOp::Store, {0, 0, blue, 1}}}, {}}).end();
        queue.submit(encoder.finish());
        image_over(id);
    });
    ASSERT_TRUE(h);
    {
        std::unique_lock lock(h->render_state()->renderer->mutex);
        id = h->render_state()->renderer->renderer.register_native_texture(picture.create_view());
    }
    // 0.2 x 255 is 51, the blue wanted below.
    blue = 0.2;
    expect_near(h->pixel(frame(*h), {80, 60}), {0, 0, 51}, "first picture");
    blue = 1.0;
    expect_near(h->pixel(frame(*h), {80, 60}), {0, 0, 255}, "this frame's picture");
}

TEST_F(GuiRender, LoadedTexturesArePremultipliedAndFreedWithTheirHandle) {
    std::optional<gui::TextureHandle> handle;
    auto h = start([&handle](gui::Context&) {
        if (handle) image_over(handle->id());
    });
    ASSERT_TRUE(h);
    auto& shared = *h->render_state()->renderer;
    h->frame();  // the font atlas
    // Counted after a first frame, so that the atlas is not taken for a texture of this test.
    const std::size_t before = shared.renderer.texture_count();
    // Half-transparent red: premultiplied on upload, so it shows as half red over black.
    std::vector<std::uint8_t> rgba(4 * 4 * 4);
    // Premultiplying gives (255 x 128 + 127) / 255 = 128 for red. The pixels are all alike, so
    // every mip level holds the same colour and the level sampled does not matter.
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 255, rgba[i + 3] = 128;
    auto loaded = h->context().load_texture("half red", 4, 4, rgba, {gui::Filter::Nearest, gui::Filter::Nearest,
                                                                     gui::Wrap::Repeat, true});
    ASSERT_TRUE(loaded) << loaded.error();
    handle = *loaded;
    EXPECT_EQ(shared.renderer.texture_count(), before + 1);
    expect_near(h->pixel(frame(*h), {80, 60}), {128, 0, 0}, "half red over black");
    const gui::TextureId id = handle->id();
    handle.reset();
    // `loaded` still holds a copy of the handle, so the texture goes only once this one is dropped
    // as well.
    loaded = tl::unexpected(std::string());
    EXPECT_FALSE(shared.renderer.has_texture(id));
    EXPECT_EQ(shared.renderer.texture_count(), before);
}

TEST_F(GuiRender, PicturesThatCannotBeTexturesAreRefusedAndMakeNothing) {
    auto h = start([](gui::Context&) {});
    ASSERT_TRUE(h);
    h->frame();
    const std::uint32_t max = h->context().max_texture_side();
    EXPECT_EQ(max, device.limits().max_texture_dimension_2d);
    const std::size_t before = h->render_state()->renderer->renderer.texture_count();
    // One pixel longer than the limit, so the oversized cases have all the bytes they need and can
    // be refused only for their side.
    const std::vector<std::uint8_t> row(std::size_t{max + 1} * 4);
    const struct {
        std::uint32_t width, height;
        std::size_t bytes;
        const char* text;
    } cases[] = {
        {max + 1, 1, row.size(), "larger than the largest side"},
        {1, max + 1, row.size(), "larger than the largest side"},
        {0, 4, 16, "empty"},
        {4, 4, 63, "63 bytes, not the 64"},
    };
    for (const auto& c : cases) {
        // The span is cut to the case's byte count: 63 is one short of the 64 that 4 x 4 pixels
        // take.
        const auto loaded = h->context().load_texture("bad", c.width, c.height, std::span(row.data(), c.bytes));
        ASSERT_FALSE(loaded) << c.text;
        EXPECT_NE(loaded.error().find(c.text), std::string::npos) << loaded.error();
    }
    EXPECT_EQ(h->render_state()->renderer->renderer.texture_count(), before);
    // A side equal to the limit is accepted, and so are the four bytes left over in `row`.
    const auto fits = h->context().load_texture("fits", max, 1, row);
    EXPECT_TRUE(fits) << fits.error();
}

}  // namespace
