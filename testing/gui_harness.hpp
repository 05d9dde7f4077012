#pragma once
// Frames of a GUI app without a window or display: a scripted input record
// and clock, the draw data, repaint requests, title changes, viewport
// commands and close requests recorded. Given a GPU it renders each frame
// offscreen, and the frame can be read back.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "gpu/gpu.hpp"
#include "gui/context.hpp"
#include "gui/cursor.hpp"
#include "gui/runner.hpp"

namespace zvk_testing {

// Answers of a picker, given in advance; each call takes the next one.
class ScriptedPicker final : public gui::Picker {
public:
    struct Call {
        gui::PickKind kind;
        gui::PickRequest request;
    };

    std::vector<std::optional<std::vector<std::filesystem::path>>> answers;
    std::vector<Call> calls;

    std::optional<std::filesystem::path> pick_folder(const gui::PickRequest& request) override;
    std::optional<std::filesystem::path> pick_file(const gui::PickRequest& request) override;
    std::optional<std::vector<std::filesystem::path>> pick_files(const gui::PickRequest& request) override;

private:
    std::optional<std::vector<std::filesystem::path>> next(gui::PickKind kind, const gui::PickRequest& request);
};

struct DrawCommand {
    gui::TextureId texture = 0;
    std::array<float, 4> clip{};  // x0, y0, x1, y1 in points
    std::uint32_t elements = 0;
    std::uint32_t vertex_offset = 0;
    bool premultiplied = false;
};

// One frame's draw data.
struct DrawRecord {
    std::vector<DrawCommand> commands;
    std::uint32_t lists = 0;
    std::uint32_t vertices = 0;
    std::uint32_t indices = 0;
};

// The GPU that a harness renders with (a test's headless device).
struct HarnessGpu {
    gpu::Device device;
    gpu::Queue queue;
    gpu::Adapter adapter{};
    gpu::Instance instance{};
};

// An app made of one frame function, with a clear colour of its choice.
struct FunctionApp : gui::App {
    std::function<void(gui::Context&)> each_frame;
    std::array<float, 4> clear{0, 0, 0, 1};

    void frame(gui::Context& context) override { each_frame(context); }
    std::array<float, 4> clear_colour() const override { return clear; }
};

class Harness final : public gui::Platform {
public:
    // Starts the app on a screen of `screen` points; without a GPU nothing
    // is drawn, with one each frame is rendered into an RGBA target.
    static tl::expected<std::unique_ptr<Harness>, std::string> start(const gui::Creator& creator, gui::Vec2 screen,
                                                                     std::optional<HarnessGpu> gpu = std::nullopt,
                                                                     float pixels_per_point = 1);
    // The same for an app of one frame function.
    static tl::expected<std::unique_ptr<Harness>, std::string> start_frames(
        std::function<void(gui::Context&)> each_frame, gui::Vec2 screen, std::optional<HarnessGpu> gpu = std::nullopt,
        std::array<float, 4> clear = {0, 0, 0, 1});
    ~Harness() override;

    // The next frame's input; `frame` runs it and then clears what lasts
    // one frame (keys pressed, text, scroll, drops, the close request) and
    // moves the clock on by `tick`.
    gui::Input input{};
    double tick = 1.0 / 60.0;
    void frame();

    // Acting on an item of the last frame's widget log, found by its text
    // or id, with frames run as a player's hand would: false when no item
    // has it.
    bool hover(const std::string& item);
    bool click(const std::string& item, gui::Button button = gui::Button::Primary);
    bool drag(const std::string& item, gui::Vec2 by, int steps = 5);
    bool type(const std::string& item, const std::string& text);
    bool press_keys(const std::string& item, const std::vector<gui::Key>& keys);

    gui::Context& context() { return runner_->context(); }
    gui::App& app() { return runner_->app(); }
    bool done() const { return runner_->done(); }
    const DrawRecord& draw() const { return draw_; }
    // The render state the creator was given (none without a GPU).
    const std::optional<gui::RenderState>& render_state() const { return render_state_; }

    // The last frame as width x height x 4 bytes (needs a GPU).
    tl::expected<std::vector<std::uint8_t>, std::string> read_frame();
    std::uint32_t frame_width() const { return width_; }
    std::uint32_t frame_height() const { return height_; }
    std::array<std::uint8_t, 4> pixel(const std::vector<std::uint8_t>& frame, gui::Vec2 at) const;

    // What the app asked for; delays of repaint requests (0: at once).
    std::vector<std::chrono::milliseconds> repaints;
    std::vector<std::string> titles;
    std::vector<gui::ViewportCommand> commands;
    // The window's maximised state, as the app reads it; a toggle command
    // flips it, as a window system would.
    bool window_maximized = false;
    // The pointer cursor the last frame asked for.
    gui::Cursor cursor = gui::Cursor::Default;
    std::string clipboard;
    ScriptedPicker pickers;
    // The last frame's widget log.
    gui::Recorder recorder;

    void set_title(const std::string& title) override { titles.push_back(title); }
    void send(const gui::ViewportCommand& command) override {
        commands.push_back(command);
        if (command.kind == gui::ViewportCommand::Kind::ToggleMaximized) window_maximized = !window_maximized;
    }
    bool maximized() const override { return window_maximized; }
    std::string clipboard_text() override { return clipboard; }
    void set_clipboard_text(const std::string& text) override { clipboard = text; }
    gui::Picker& picker() override { return pickers; }

private:
    Harness() = default;
    void record(const ImDrawData& data);

    std::optional<gui::RenderState> render_state_{};
    std::unique_ptr<gui::Runner> runner_{};
    std::mutex repaint_mutex_;
    DrawRecord draw_{};
    gpu::Texture target_{};
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace zvk_testing
