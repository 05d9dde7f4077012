// gui-smoke: a real window with a known picture (a rectangle, a button, a
// text and an offscreen texture). After its first frames it must stay idle
// for a second and then run exactly one frame for one repaint request from
// another thread; it prints "ready" and runs until Escape or a close.
// Exit status 0 when all of that held.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include <imgui.h>

#include "gui/shell.hpp"

namespace {

constexpr const char* title = "ZVK GUI smoke";
// The picture, in points; the window test looks for these.
const ImVec2 rect_min(20, 20), rect_max(120, 100);
constexpr ImU32 rect_colour = IM_COL32(200, 40, 120, 255);
const ImVec2 image_min(150, 20), image_max(230, 100);
constexpr int shown_frames = 3;

class Smoke : public gui::App {
public:
    Smoke(gui::Context& context, const std::optional<gui::RenderState>& state) : repainter_(context.repainter()) {
        if (!state) return;
        // An offscreen picture drawn once on the window's own device.
        picture_ = state->device.create_texture({"smoke picture", {64, 64, 1}, 1, 1, gpu::TextureDimension::D2,
                                                 gpu::TextureFormat::Rgba8Unorm,
                                                 gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding});
        gpu::CommandEncoder encoder = state->device.create_command_encoder("smoke picture");
        encoder
            .begin_render_pass({"smoke picture",
                                {{picture_.create_view(), gpu::LoadOp::Clear, gpu::StoreOp::Store, {40 / 255.0, 160 / 255.0, 220 / 255.0, 1}}},
                                {}})
            .end();
        gpu::Queue queue = state->queue;
        queue.submit(encoder.finish());
        std::unique_lock lock(state->renderer->mutex);
        picture_id_ = state->renderer->renderer.register_native_texture(picture_.create_view());
    }

    ~Smoke() override {
        if (watcher_.joinable()) watcher_.join();
    }

    void frame(gui::Context& context) override {
        const int n = ++frames_;
        std::cout << "frame " << n << std::endl;
        paint();
        if (context.input().key_pressed(gui::Key::Escape) || failed_) context.close();
        if (n < shown_frames) context.request_repaint();
        if (n == shown_frames) watcher_ = std::thread([this] { watch(); });
    }

    std::array<float, 4> clear_colour() const override { return {16 / 255.0f, 16 / 255.0f, 16 / 255.0f, 1}; }

    bool failed() const { return failed_; }

private:
    void paint() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("smoke", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
        ImGui::SetCursorPos(ImVec2(20, 120));
        ImGui::Button("A button");
        ImGui::SetCursorPos(ImVec2(20, 160));
        ImGui::TextUnformatted("GUI smoke text");
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->AddRectFilled(rect_min, rect_max, rect_colour);
        if (picture_id_) list->AddImage(gui::imgui_texture(picture_id_), image_min, image_max);
        ImGui::End();
    }

    // Off the main thread: no frame for a second, then one for one request.
    void watch() {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int idle = frames_ - shown_frames;
        repainter_.request_repaint();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const int after = frames_ - shown_frames;
        std::cout << "idle: " << idle << " frames in 1 s; one repaint request: " << after << " frames" << std::endl;
        if (idle != 0 || after != 1) {
            failed_ = true;
            repainter_.request_repaint();
            return;
        }
        std::cout << "ready" << std::endl;
    }

    gui::Repainter repainter_;
    gpu::Texture picture_{};
    gui::TextureId picture_id_ = 0;
    std::atomic<int> frames_{0};
    std::atomic<bool> failed_{false};
    std::thread watcher_{};
};

}  // namespace

int main() {
    bool failed = false;
    gui::WindowOptions options;
    options.title = title;
    options.app_name = "gui-smoke";
    options.inner_size = {320, 240};
    options.min_size = gui::Vec2{200, 150};
    auto ran = gui::run(options, [&failed](gui::Context& context, const std::optional<gui::RenderState>& state) {
        struct Reporting : Smoke {
            Reporting(gui::Context& c, const std::optional<gui::RenderState>& s, bool& f) : Smoke(c, s), flag(f) {}
            void on_exit() override { flag = failed(); }
            bool& flag;
        };
        return std::make_unique<Reporting>(context, state, failed);
    });
    if (!ran) {
        std::cerr << "gui-smoke: " << ran.error() << "\n";
        return 1;
    }
    return failed ? 1 : 0;
}
