/*
 * Runs a GUI app frame by frame from a scripted input record, standing in for the window system.
 * Starting builds the optional render state first, then the runner, then hooks up the widget log
 * and the repaint requests. Each frame passes the input to the runner, copies the draw data into a
 * plain record and, given a GPU, renders it into a texture kept for reading back. The acting
 * methods find an item in the previous frame's log, change the input and run more frames, so at
 * least one frame must have run before them.
 */
#include "testing/gui_harness.hpp"

#include <cmath>

#include <imgui.h>

#include "gpu/test_support.hpp"

namespace zvk_testing {

std::optional<std::vector<std::filesystem::path>> ScriptedPicker::next(gui::PickKind kind,
                                                                      const gui::PickRequest& request) {
    // Logged before the answers are looked at, so a call that finds none left is still recorded;
    // it then returns the same as a scripted nullopt.
    calls.push_back({kind, request});
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

std::optional<std::filesystem::path> ScriptedPicker::pick_folder(const gui::PickRequest& request) {
    auto paths = next(gui::PickKind::Folder, request);
    if (!paths || paths->empty()) return std::nullopt;
    return paths->front();
}

std::optional<std::filesystem::path> ScriptedPicker::pick_file(const gui::PickRequest& request) {
    auto paths = next(gui::PickKind::File, request);
    if (!paths || paths->empty()) return std::nullopt;
    return paths->front();
}

std::optional<std::vector<std::filesystem::path>> ScriptedPicker::pick_files(const gui::PickRequest& request) {
    return next(gui::PickKind::Files, request);
}

tl::expected<std::unique_ptr<Harness>, std::string> Harness::start(const gui::Creator& creator, gui::Vec2 screen,
                                                                   std::optional<HarnessGpu> gpu,
                                                                   float pixels_per_point) {
    std::unique_ptr<Harness> h(new Harness());
    h->input.screen_size = screen;
    h->input.pixels_per_point = pixels_per_point;
    if (gpu) {
        const auto format = gpu::TextureFormat::Rgba8Unorm;
        h->render_state_ = gui::RenderState{gpu->instance, gpu->adapter, gpu->device, gpu->queue, format,
                                            std::make_shared<gui::SharedRenderer>(gui::Renderer(gpu->device, gpu->queue, format))};
    }
    auto runner = gui::Runner::start(*h, h->render_state_, creator, h->input);
    if (!runner) return tl::unexpected(runner.error());
    h->runner_ = std::move(*runner);
    h->runner_->context().attach_recorder(&h->recorder);
    Harness* self = h.get();
    // Requests may come from other threads, so the callback is set under the line's mutex and
    // appends under the harness's own. It holds a raw pointer, which stays valid because the
    // harness lives on the heap and only its owner moves.
    std::lock_guard lock(h->runner_->repaint_line()->mutex);
    h->runner_->repaint_line()->deliver = [self](std::chrono::milliseconds delay) {
        std::lock_guard inner(self->repaint_mutex_);
        self->repaints.push_back(delay);
    };
    return h;
}

tl::expected<std::unique_ptr<Harness>, std::string> Harness::start_frames(std::function<void(gui::Context&)> each_frame,
                                                                          gui::Vec2 screen, std::optional<HarnessGpu> gpu,
                                                                          std::array<float, 4> clear) {
    return start(
        [&](gui::Context&, const std::optional<gui::RenderState>&) {
            // The function is moved out through a reference to the parameter, so this creator can
            // serve one call only, and only before start_frames returns.
            auto app = std::make_unique<FunctionApp>();
            app->each_frame = std::move(each_frame);
            app->clear = clear;
            return app;
        },
        screen, std::move(gpu));
}

Harness::~Harness() {
    if (runner_) runner_->finish();
    // Dropped here rather than with the members: the repaint mutex is declared after the runner
    // and would be destroyed before it. The poll then waits for submitted GPU work.
    runner_.reset();
    if (render_state_) render_state_->device.poll(gpu::PollType::Wait);
}

void Harness::record(const ImDrawData& data) {
    draw_ = {};
    draw_.lists = static_cast<std::uint32_t>(data.CmdListsCount);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        draw_.vertices += static_cast<std::uint32_t>(list.VtxBuffer.Size);
        draw_.indices += static_cast<std::uint32_t>(list.IdxBuffer.Size);
        // Callback commands draw nothing here but can switch the colour convention for the
        // commands after them; each list starts again at false.
        bool premultiplied = false;
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                if (const auto convention = gui::colour_convention(cmd)) premultiplied = *convention;
                continue;
            }
            if (cmd.ElemCount == 0) continue;
            draw_.commands.push_back({gui::texture_id(cmd.TextureId),
                                      {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w},
                                      cmd.ElemCount, cmd.VtxOffset, premultiplied});
        }
    }
}

void Harness::frame() {
    recorder.clear();
    ImDrawData& data = runner_->frame(input);
    record(data);
    cursor = gui::current_cursor(runner_->context());
    if (render_state_) {
        const float ppp = input.pixels_per_point > 0 ? input.pixels_per_point : 1.0f;
        // Rounded up to cover a partial pixel: 100.5 points at scale 1.5 are 150.75, so 151
        // pixels. An empty screen still gets a 1 x 1 target.
        const auto width = static_cast<std::uint32_t>(std::max(1.0f, std::ceil(input.screen_size.x * ppp)));
        const auto height = static_cast<std::uint32_t>(std::max(1.0f, std::ceil(input.screen_size.y * ppp)));
        if (!target_.is_valid() || width != width_ || height != height_) {
            width_ = width;
            height_ = height;
            target_ = render_state_->device.create_texture(
                {"harness frame", {width, height, 1}, 1, 1, gpu::TextureDimension::D2, render_state_->target_format,
                 gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
        }
        const auto c = runner_->clear_colour();
        gpu::CommandEncoder encoder = render_state_->device.create_command_encoder("harness frame");
        {
            std::unique_lock lock(render_state_->renderer->mutex);
            render_state_->renderer->renderer.render(encoder, target_.create_view(), width, height, data,
                                                     {c[0], c[1], c[2], c[3]});
        }
        render_state_->queue.submit(encoder.finish());
    }
    // The pointer and the held buttons are left alone, which is what lets a press last over the
    // frames of a drag.
    input.keys_pressed.clear();
    input.text.clear();
    input.scroll = {};
    input.dropped.clear();
    input.close_requested = false;
    input.time += tick;
}

bool Harness::hover(const std::string& item) {
    const gui::Item* found = recorder.find(item);
    if (!found) return false;
    // The centre is computed before the frame runs, because that frame clears the log that the
    // item points into.
    input.pointer = gui::Vec2{(found->rect.min.x + found->rect.max.x) / 2, (found->rect.min.y + found->rect.max.y) / 2};
    frame();
    return true;
}

bool Harness::click(const std::string& item, gui::Button button) {
    if (!hover(item)) return false;
    const auto b = static_cast<std::size_t>(button);
    // Press and release get a frame each, so the app sees both changes; with the hover a click
    // takes three frames.
    input.buttons[b] = true;
    frame();
    input.buttons[b] = false;
    frame();
    return true;
}

bool Harness::drag(const std::string& item, gui::Vec2 by, int steps) {
    if (!hover(item)) return false;
    const gui::Vec2 from = *input.pointer;
    input.buttons[0] = true;
    frame();
    for (int i = 1; i <= std::max(steps, 1); ++i) {
        // Moving 100 points in 5 steps puts the pointer at 20, 40, 60, 80 and 100; the last step
        // lands exactly on the target, and fewer than one step counts as one.
        const float t = float(i) / float(std::max(steps, 1));
        input.pointer = gui::Vec2{from.x + by.x * t, from.y + by.y * t};
        frame();
    }
    input.buttons[0] = false;
    frame();
    return true;
}

bool Harness::type(const std::string& item, const std::string& text) {
    if (!click(item)) return false;
    input.text = text;
    frame();
    frame();
    return true;
}

bool Harness::press_keys(const std::string& item, const std::vector<gui::Key>& keys) {
    if (!hover(item)) return false;
    for (gui::Key key : keys) {
        // One key per frame, in order; the item is only hovered, not clicked.
        input.keys_pressed = {key};
        frame();
    }
    frame();
    return true;
}

tl::expected<std::vector<std::uint8_t>, std::string> Harness::read_frame() {
    if (!render_state_ || !target_.is_valid()) return tl::unexpected(std::string("no frame was rendered"));
    return gpu::testing::read_texture(render_state_->device, render_state_->queue, target_);
}

std::array<std::uint8_t, 4> Harness::pixel(const std::vector<std::uint8_t>& frame, gui::Vec2 at) const {
    const float ppp = input.pixels_per_point > 0 ? input.pixels_per_point : 1.0f;
    const auto x = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(0.0f, at.x * ppp)), width_ - 1);
    const auto y = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(0.0f, at.y * ppp)), height_ - 1);
    // With a frame 640 pixels wide at scale 2, the point (10, 5) is pixel (20, 10), at byte (10 *
    // 640 + 20) * 4 = 25680. Points outside are clamped to the edge, and a buffer too short gives
    // zeros.
    const std::size_t i = (std::size_t{y} * width_ + x) * 4;
    if (i + 3 >= frame.size()) return {};
    return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
}

}  // namespace zvk_testing
