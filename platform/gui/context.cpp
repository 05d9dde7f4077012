/*
 * Stands between an app and its platform: it passes requests on, holds the frame's cleaned-up
 * input and manages ImGui's context, fonts and textures. Code that needs this object's ImGui
 * context makes it current and then restores the previous one. The renderer is used under its
 * mutex, shared to read a limit and exclusive to load or free; without a renderer, textures get
 * ids from a plain counter. begin_frame stores the pixel scale that build_fonts_if_needed works
 * from, so it comes first in a frame.
 */
#include "gui/context.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

namespace gui {

void Repainter::request_repaint_after(std::chrono::milliseconds delay) const {
    if (!line_) return;
    // `deliver` runs with the mutex held, so whoever empties it under the same mutex knows that no
    // call is still under way. It must not ask for a repaint itself, as the mutex is not
    // recursive.
    std::lock_guard lock(line_->mutex);
    if (line_->deliver) line_->deliver(std::max(delay, std::chrono::milliseconds(0)));
}

TextureHandle::State::~State() {
    // The weak pointer lets a handle outlive the renderer. It is also empty for plain ids, where
    // there is nothing to free.
    if (const auto shared = renderer.lock()) {
        std::unique_lock lock(shared->mutex);
        shared->renderer.free_texture(id);
    }
}

Context::Context(Platform& platform, std::shared_ptr<SharedRenderer> renderer, std::shared_ptr<detail::RepaintLine> line)
    : platform_(platform), renderer_(std::move(renderer)), line_(std::move(line)) {
    // Put back at the end, so a context made while another is current does not displace it. If
    // there was none, the new one stays current.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the toolkit's survives a run.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "zvk gui";
    io.BackendRendererName = "zvk gui";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset | ImGuiBackendFlags_HasMouseCursors;
    // ImGui keeps this raw pointer and hands it to both callbacks, so the object must keep its
    // address; copying is deleted.
    io.ClipboardUserData = this;
    io.SetClipboardTextFn = [](void* self, const char* text) { static_cast<Context*>(self)->set_clipboard_text(text); };
    io.GetClipboardTextFn = [](void* self) -> const char* {
        auto* context = static_cast<Context*>(self);
        // ImGui gets a bare pointer, so the text has to outlive the call; it stays valid until the
        // next read.
        context->clipboard_ = context->clipboard_text();
        return context->clipboard_.c_str();
    };
    map_keys(io);
    if (previous) ImGui::SetCurrentContext(previous);
}

Context::~Context() {
    // The font texture has no TextureHandle to free it, so it is freed by hand.
    if (font_texture_ && renderer_) {
        std::unique_lock lock(renderer_->mutex);
        renderer_->renderer.free_texture(font_texture_);
    }
    ImGui::DestroyContext(imgui_);
}

void Context::set_title(const std::string& title) {
    // `title_` starts without a value, so even an empty first title is sent.
    if (title_ == title) return;
    title_ = title;
    platform_.set_title(title);
}

void Context::set_theme(const Theme& theme) {
    theme_ = theme;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    apply_theme(theme_, ImGui::GetStyle());
    if (previous) ImGui::SetCurrentContext(previous);
}

// This query and the next read ImGui's current context, not `imgui_`, so this object's context has
// to be current.
bool Context::wants_keyboard() const { return ImGui::GetIO().WantTextInput; }

bool Context::widget_has_focus() const { return ImGui::IsAnyItemActive() || ImGui::IsAnyItemFocused(); }

bool Context::any_button_down() const {
    return std::any_of(input_.buttons.begin(), input_.buttons.end(), [](bool b) { return b; });
}

std::uint32_t Context::max_texture_side() const {
    if (!renderer_) return gpu::Limits::baseline().max_texture_dimension_2d;
    std::shared_lock lock(renderer_->mutex);
    return renderer_->renderer.max_texture_side();
}

tl::expected<TextureHandle, std::string> Context::load_texture(const std::string& name, std::uint32_t width,
                                                               std::uint32_t height, std::span<const std::uint8_t> rgba,
                                                               const TextureOptions& options) {
    auto state = std::make_shared<TextureHandle::State>();
    state->width = width;
    state->height = height;
    if (renderer_) {
        std::unique_lock lock(renderer_->mutex);
        auto id = renderer_->renderer.load_texture(name, width, height, rgba, options);
        if (!id) return tl::unexpected(id.error());
        state->id = *id;
        // Set only once there is an id: on the error return above, the state dies without a
        // renderer and frees nothing.
        state->renderer = renderer_;
    } else {
        // The picture is checked here too, against the baseline limit, so a bad one fails without
        // a GPU as well.
        if (std::string bad = check_texture(name, width, height, rgba.size(), max_texture_side()); !bad.empty()) {
            return tl::unexpected(std::move(bad));
        }
        state->id = next_plain_id_++;
    }
    return TextureHandle(std::move(state));
}

void Context::begin_frame(const Input& input) {
    input_ = input;
    // Written as a negation because NaN fails every comparison. NaN, 0, -2 and infinity all become
    // 1, and the next line brings 20 down to 16.
    if (!(input_.pixels_per_point > 0) || !std::isfinite(input_.pixels_per_point)) input_.pixels_per_point = 1;
    input_.pixels_per_point = std::min(input_.pixels_per_point, 16.0f);
    cancel_close_ = false;
    // The pointers let the loop mend `input_` itself: {NaN, 240} becomes {0, 240}. The free area
    // is taken from the mended size afterwards.
    for (float* side : {&input_.screen_size.x, &input_.screen_size.y}) {
        if (!std::isfinite(*side) || *side < 0) *side = 0;
    }
    free_area_ = {{0, 0}, input_.screen_size};
    rows_.clear();
}

void Context::build_fonts_if_needed() {
    const float ppp = input_.pixels_per_point > 0 ? input_.pixels_per_point : 1.0f;
    if (!fonts_.needs_build(ppp)) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(imgui_);
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    fonts_.build(atlas, ppp);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    const auto bytes = std::span<const std::uint8_t>(pixels, std::size_t(width) * std::size_t(height) * 4);
    if (renderer_) {
        std::unique_lock lock(renderer_->mutex);
        if (font_texture_) renderer_->renderer.free_texture(font_texture_);
        auto id = renderer_->renderer.load_texture("gui fonts", std::uint32_t(width), std::uint32_t(height), bytes, {});
        // A failed load leaves 0, which the destructor and the next rebuild both take to mean that
        // there is no texture to free.
        font_texture_ = id ? *id : 0;
    } else {
        font_texture_ = next_plain_id_++;
    }
    atlas.SetTexID(imgui_texture(font_texture_));
    // The pixels live on the GPU now.
    atlas.ClearTexData();
    if (previous) ImGui::SetCurrentContext(previous);
}

}  // namespace gui
