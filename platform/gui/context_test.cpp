// What an app asks of the platform, through the harness without a GPU, and
// SDL's events made into the input record.

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "gui/sdl_input.hpp"
#include "testing/gui_harness.hpp"

namespace {

using namespace std::chrono_literals;
using zvk_testing::Harness;

// Runs app callbacks through the harness to check what reaches the platform, ImGui and the draw
// record, and feeds handmade SDL events to the collector that turns them into input records. The
// harness tests set `h->input`, call `frame()` and compare what the callback captured or the
// harness recorded; the SDL test adds events and then takes a record twice, to tell what lasts
// from what is used up. `start` records a failure and returns null if no harness could be made.
std::unique_ptr<Harness> start(std::function<void(gui::Context&)> fn) {
    auto made = Harness::start_frames(std::move(fn), {320, 240});
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : nullptr;
}

TEST(GuiContext, RepaintsTitlesCommandsAndTheClipboardAreRecorded) {
    int frame = 0;
    std::string pasted;
    auto h = start([&](gui::Context& c) {
        ++frame;
        // Four frames ask for "one", "one", "two" and "two"; only the two changes may reach the
        // platform.
        c.set_title(frame < 3 ? "one" : "two");
        if (frame == 1) {
            c.request_repaint_after(100ms);
            // The thread gets a Repainter of its own and not the context. Joining at once fixes
            // the order of the recorded delays: 100 ms, then 0 ms.
            std::thread([r = c.repainter()] { r.request_repaint(); }).join();
            c.send({gui::ViewportCommand::Kind::BeginResize, gui::ResizeDirection::SouthWest});
            ImGui::SetClipboardText("copied");
        }
        // Reads a frame later what ImGui wrote in frame 1, so both of the context's clipboard
        // callbacks are used on the way to the harness and back.
        if (frame == 2) pasted = ImGui::GetClipboardText();
    });
    ASSERT_TRUE(h);
    for (int i = 0; i < 4; ++i) h->frame();
    EXPECT_EQ(h->repaints, (std::vector<std::chrono::milliseconds>{100ms, 0ms}));
    EXPECT_EQ(h->titles, (std::vector<std::string>{"one", "two"}));
    ASSERT_EQ(h->commands.size(), 1u);
    EXPECT_EQ(h->commands[0].direction, gui::ResizeDirection::SouthWest);
    EXPECT_EQ(h->clipboard, "copied");
    EXPECT_EQ(pasted, "copied");
}

TEST(GuiContext, CloseRequestsMayBeCancelledAndCloseCommandsEndTheRun) {
    bool cancel = true, close = false;
    auto h = start([&](gui::Context& c) {
        // begin_frame clears the cancellation, so an app has to repeat it in each frame that
        // brings a close request.
        if (c.input().close_requested && cancel) c.cancel_close();
        if (close) c.close();
    });
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->render_state());
    h->input.close_requested = true;
    h->frame();
    EXPECT_FALSE(h->done()) << "cancelled";
    h->frame();
    EXPECT_FALSE(h->done());
    cancel = false;
    h->input.close_requested = true;
    h->frame();
    EXPECT_TRUE(h->done()) << "not cancelled";
    close = true;
    // A new harness, since the first one's run has ended. No close request is set on it, so only
    // close() can end it.
    auto g = start([&](gui::Context& c) { if (close) c.close(); });
    ASSERT_TRUE(g);
    g->frame();
    EXPECT_TRUE(g->done());
}

TEST(GuiContext, OneFramesInputReachesImGuiAndTheApp) {
    bool clicked = false;
    std::vector<std::filesystem::path> dropped;
    float wheel = 0;
    bool escape = false;
    auto h = start([&](gui::Context& c) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 200));
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorPos(ImVec2(10, 10));
        // The button covers (10, 10) to (90, 40), so the pointer at (40, 20) is on it. A click is
        // reported for one frame only, and the `or` keeps it for the check at the end.
        clicked = clicked || ImGui::Button("press", ImVec2(80, 30));
        ImGui::End();
        for (const auto& p : c.dropped_files()) dropped.push_back(p);
        // Overwritten in every frame, unlike the flags beside it, so that the later frame can show
        // the wheel back at 0.
        wheel = ImGui::GetIO().MouseWheel;
        escape = escape || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    });
    ASSERT_TRUE(h);
    h->input.pointer = gui::Vec2{40, 20};
    h->frame();
    // Down and up inside one frame: SDL's road gives the button down for it.
    h->input.buttons[0] = true;
    // The record counts scrolling in points and ImGui in notches: 50 points come out as 1.0.
    h->input.scroll = {0, 50};
    h->input.keys_pressed = {gui::Key::Escape};
    // The bar in the second name must not split it: two paths go in and two come out.
    h->input.dropped = {"/tmp/a.png", "/tmp/b|c.png"};
    h->frame();
    EXPECT_FLOAT_EQ(wheel, 1.0f) << "a notch";
    EXPECT_TRUE(escape);
    h->input.buttons[0] = false;
    h->frame();
    EXPECT_TRUE(clicked);
    EXPECT_FLOAT_EQ(wheel, 0.0f) << "scroll lasts one frame";
    EXPECT_EQ(dropped, (std::vector<std::filesystem::path>{"/tmp/a.png", "/tmp/b|c.png"}));
}

TEST(GuiContext, InputThatIsNoNumberReachesImGuiAsSomethingItTakes) {
    std::vector<float> seen;
    auto h = start([&](gui::Context&) {
        const ImGuiIO& io = ImGui::GetIO();
        seen = {io.DisplaySize.x, io.DisplaySize.y, io.DeltaTime, io.MouseWheel, io.DisplayFramebufferScale.x};
        ImGui::Button("still drawn");
    });
    ASSERT_TRUE(h);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // begin_frame turns this size into {0, 0} and the scale below into 1. It leaves pointer,
    // scroll and time as they are, so those have to be made finite on their way to ImGui.
    h->input.screen_size = {nan, std::numeric_limits<float>::infinity()};
    h->input.pixels_per_point = nan;
    h->input.pointer = gui::Vec2{nan, 3};
    h->input.scroll = {nan, nan};
    h->input.time = std::numeric_limits<double>::quiet_NaN();
    h->frame();
    h->frame();
    // Without this check the loop below would pass on an empty list.
    ASSERT_EQ(seen.size(), 5u);
    for (float v : seen) EXPECT_TRUE(std::isfinite(v));
}

TEST(GuiContext, TheDrawRecordNamesTexturesClipsAndCounts) {
    // Declared before the harness and so destroyed after it: the handle outlives the context,
    // which its weak renderer pointer allows for.
    std::optional<gui::TextureHandle> texture;
    auto h = start([&](gui::Context& c) {
        if (!texture) {
            const std::vector<std::uint8_t> rgba(8 * 8 * 4, 255);
            // Loaded in the first frame only; later frames draw with the same handle, so the id
            // compared below stays the same.
            texture = *c.load_texture("white", 8, 8, rgba);
        }
        // ImGui draws the foreground list after the windows, so the image's command is the last
        // one in the record.
        ImGui::GetForegroundDrawList()->PushClipRect(ImVec2(10, 20), ImVec2(50, 60));
        ImGui::GetForegroundDrawList()->AddImage(texture->imgui_id(), ImVec2(0, 0), ImVec2(100, 100));
        ImGui::GetForegroundDrawList()->PopClipRect();
    });
    ASSERT_TRUE(h);
    h->frame();
    ASSERT_TRUE(texture);
    const auto& draw = h->draw();
    ASSERT_FALSE(draw.commands.empty());
    const auto& last = draw.commands.back();
    EXPECT_EQ(last.texture, texture->id());
    EXPECT_EQ(last.clip, (std::array<float, 4>{10, 20, 50, 60}));
    // An image is one quad: two triangles with 6 indices over 4 vertices. The 100 by 100 image is
    // larger than the clip rectangle, yet its geometry is not cut.
    EXPECT_EQ(last.elements, 6u);
    EXPECT_GE(draw.vertices, 4u);
}

// SDL events made by hand, as SDL would hand them over.
SDL_Event event(std::uint32_t type) {
    // Value-initialised, so a field that a test does not set reads as zero.
    SDL_Event e{};
    e.type = type;
    return e;
}

SDL_Event button(std::uint32_t type, std::uint8_t which) {
    SDL_Event e = event(type);
    e.button.button = which;
    e.button.x = 30;
    e.button.y = 40;
    return e;
}

SDL_Event key(std::uint32_t type, SDL_Keycode code) {
    SDL_Event e = event(type);
    // Only the keycode is filled in; scancode, modifiers and repeat count stay 0.
    e.key.keysym.sym = code;
    return e;
}

TEST(GuiSdlInput, EventsBecomeOneRecordPerFrame) {
    gui::SdlInput in;
    using Wants = gui::SdlInput::Wants;
    EXPECT_EQ(in.add(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT)), Wants::FrameAndSettle);
    // The left button goes down and up before the record is taken, and the press must still show
    // in it once. The right button is never released.
    in.add(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT));
    in.add(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    SDL_Event wheel = event(SDL_MOUSEWHEEL);
    // A notch is 50 points, so 2 becomes 100 and -0.5 becomes -25, with the signs kept.
    wheel.wheel.preciseY = 2;
    wheel.wheel.preciseX = -0.5f;
    in.add(wheel);
    in.add(key(SDL_KEYDOWN, SDLK_a));
    // Released within the frame, so A has to appear among the pressed keys but not among those
    // held down.
    in.add(key(SDL_KEYUP, SDLK_a));
    // Shift gives no key of its own in the record, and the equals key comes out as Plus.
    in.add(key(SDL_KEYDOWN, SDLK_LSHIFT));
    in.add(key(SDL_KEYDOWN, SDLK_EQUALS));
    SDL_Event text = event(SDL_TEXTINPUT);
    std::strcpy(text.text.text, "é");
    in.add(text);
    SDL_Event drop = event(SDL_DROPFILE);
    // SDL allocates the name of a dropped file and leaves it to the receiver to release with
    // SDL_free, so a string literal would not do here.
    drop.drop.file = SDL_strdup("/home/p/odd|name.png");
    in.add(drop);
    SDL_Event close = event(SDL_WINDOWEVENT);
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_EQ(in.add(close), Wants::Frame);
    SDL_Event moved = event(SDL_WINDOWEVENT);
    moved.window.event = SDL_WINDOWEVENT_MOVED;
    // A move of the window changes nothing that is drawn, so it asks for no frame.
    EXPECT_EQ(in.add(moved), Wants::Nothing);

    const gui::Input first = in.take(1.5, {320, 240}, 1, {});
    EXPECT_EQ(first.pointer, (gui::Vec2{30, 40}));
    EXPECT_TRUE(first.buttons[0]) << "pressed and released within the frame";
    EXPECT_TRUE(first.buttons[1]);
    EXPECT_EQ(first.scroll, (gui::Vec2{-25, 100}));
    EXPECT_EQ(first.keys_pressed, (std::vector<gui::Key>{gui::Key::A, gui::Key::Plus}));
    EXPECT_EQ(first.keys_down, (std::vector<gui::Key>{gui::Key::Plus}));
    EXPECT_EQ(first.text, "é");
    EXPECT_EQ(first.dropped, (std::vector<std::filesystem::path>{"/home/p/odd|name.png"}));
    EXPECT_TRUE(first.close_requested);

    // No event came in between. What is still held, the right button and Plus, carries over, while
    // scroll, text, presses, drops and the close request were used up by the first take.
    const gui::Input second = in.take(1.6, {320, 240}, 1, {});
    EXPECT_FALSE(second.buttons[0]);
    EXPECT_TRUE(second.buttons[1]) << "still held";
    EXPECT_EQ(second.scroll, (gui::Vec2{0, 0}));
    EXPECT_TRUE(second.keys_pressed.empty());
    EXPECT_EQ(second.keys_down, (std::vector<gui::Key>{gui::Key::Plus}));
    EXPECT_TRUE(second.text.empty());
    EXPECT_TRUE(second.dropped.empty());
    EXPECT_FALSE(second.close_requested);
}

}  // namespace
