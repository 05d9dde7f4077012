/*
 * Drives one app on its own ImGui context. `start` builds the context and then the app; `frame`
 * takes an input record, feeds it to ImGui, runs the app between NewFrame and Render and returns
 * the draw data. ImGui's current context is global, so it is set again before the app or ImGui is
 * used.
 */
#include "gui/runner.hpp"

#include <imgui.h>

#include "gui/containers.hpp"

namespace gui {

tl::expected<std::unique_ptr<Runner>, std::string> Runner::start(Platform& platform,
                                                                 const std::optional<RenderState>& render_state,
                                                                 const Creator& creator, const Input& first) {
    std::unique_ptr<Runner> runner(new Runner());
    runner->line_ = std::make_shared<detail::RepaintLine>();
    runner->context_ = std::make_unique<Context>(platform, render_state ? render_state->renderer : nullptr, runner->line_);
    Input start = first;
    // The creator gets the size, scale and time of the first input but none of its one-time
    // events.
    start.keys_pressed.clear();
    start.text.clear();
    start.dropped.clear();
    start.close_requested = false;
    runner->context_->begin_frame(start);
    ImGui::SetCurrentContext(runner->context_->imgui());
    runner->app_ = creator(*runner->context_, render_state);
    if (!runner->app_) return tl::unexpected(std::string("the application was not made"));
    return runner;
}

Runner::~Runner() {
    {
        // Other holders of the shared line may outlive the runner; under the mutex they find no
        // callback left to call.
        std::lock_guard lock(line_->mutex);
        line_->deliver = nullptr;
    }
    // The app's textures go before the context's renderer share.
    app_.reset();
    context_.reset();
}

ImDrawData& Runner::frame(const Input& input) {
    ImGui::SetCurrentContext(context_->imgui());
    context_->begin_frame(input);
    // Must come before NewFrame, which needs a built font atlas.
    context_->build_fonts_if_needed();
    // The body text style is what every widget writes in unless told.
    const TextStyle& body = context_->theme().text.body;
    ImGui::GetIO().FontDefault = context_->font(body.family, body.size);
    feed(ImGui::GetIO(), context_->input(), previous_time_);
    previous_time_ = input.time;
    ImGui::NewFrame();
    app_->frame(*context_);
    close_unshown_modals(*context_);
    ImGui::Render();
    return *ImGui::GetDrawData();
}

void Runner::finish() {
    if (finished_) return;
    finished_ = true;
    ImGui::SetCurrentContext(context_->imgui());
    app_->on_exit();
}

}  // namespace gui
