/*
 * Opens the SDL window and its graphics device and runs the app until it is done. `run` sleeps in
 * SDL until an event or a repaint deadline, gathers the pending events into one input record, lets
 * the Runner make the frame and draws the result to the window's surface. Shell gives the app its
 * window services and holds the deadline, which other threads may set through the runner's repaint
 * line. Locals in `run` are declared in the order they depend on each other, so they are torn down
 * in reverse.
 */
#include "gui/shell.hpp"

#include <chrono>
#include <cmath>
#include <mutex>
#include <variant>

#include <fmt/format.h>
#include <imgui.h>
#include <SDL2/SDL.h>

#include "gui/runner.hpp"
#include "gui/sdl_input.hpp"
#include "gui/window_moves.hpp"
#include "gui/window_surface.hpp"

namespace gui {
namespace {

using Clock = std::chrono::steady_clock;

tl::unexpected<std::string> failure(std::string text) { return tl::unexpected(std::move(text)); }

// The device asked for as the programs' renderer asks: BC compression when
// offered, the adapter's own texture limits.
tl::expected<gpu::Device, std::string> open_device(const gpu::Adapter& adapter) {
    gpu::DeviceDescriptor descriptor;
    descriptor.label = "zvk";
    // Asking for a feature the adapter lacks would make the device request fail, so its own answer
    // is passed on.
    descriptor.required_features.texture_compression_bc = adapter.features().texture_compression_bc;
    // Limits not raised below stay at the baseline, even on an adapter that offers more.
    descriptor.required_limits = gpu::Limits::baseline();
    descriptor.required_limits.max_texture_dimension_1d = adapter.limits().max_texture_dimension_1d;
    descriptor.required_limits.max_texture_dimension_2d = adapter.limits().max_texture_dimension_2d;
    descriptor.required_limits.max_texture_dimension_3d = adapter.limits().max_texture_dimension_3d;
    auto device = adapter.request_device(descriptor);
    if (!device) return failure(fmt::format("no graphics device: {}", device.error().text()));
    return *device;
}

// The window's target: the surface's first format without sRGB encoding,
// since the GUI blends its colours as they are.
std::optional<gpu::TextureFormat> target_format(const gpu::SurfaceCapabilities& capabilities) {
    for (gpu::TextureFormat f : capabilities.formats) {
        if (!gpu::format_info(f).is_srgb) return f;
    }
    // Reached when all offered formats are sRGB. The first one with a differing linear form then
    // gives the target, in that linear form.
    for (gpu::TextureFormat f : capabilities.formats) {
        const gpu::TextureFormat linear = gpu::linear_form(f);
        if (linear != f) return linear;
    }
    return std::nullopt;
}

SDL_SystemCursor cursor_of(ImGuiMouseCursor cursor) {
    switch (cursor) {
        case ImGuiMouseCursor_TextInput: return SDL_SYSTEM_CURSOR_IBEAM;
        case ImGuiMouseCursor_ResizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
        case ImGuiMouseCursor_ResizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
        case ImGuiMouseCursor_ResizeEW: return SDL_SYSTEM_CURSOR_SIZEWE;
        case ImGuiMouseCursor_ResizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
        case ImGuiMouseCursor_ResizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case ImGuiMouseCursor_Hand: return SDL_SYSTEM_CURSOR_HAND;
        case ImGuiMouseCursor_NotAllowed: return SDL_SYSTEM_CURSOR_NO;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

// The Platform for a window it does not own. The deadline is guarded by `mutex_`, because `wake`
// may run on any thread; the cursor state has no lock and belongs to the loop's thread.
class Shell final : public Platform {
public:
    explicit Shell(SDL_Window* window) : window_(window) {}
    ~Shell() override {
        for (SDL_Cursor* c : cursors_) {
            if (c) SDL_FreeCursor(c);
        }
    }

    void set_title(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }

    void send(const ViewportCommand& command) override {
        switch (command.kind) {
            // No direction means a move; with a direction the same call resizes from that edge or
            // corner.
            case ViewportCommand::Kind::StartMove: start_window_move(window_, std::nullopt); break;
            case ViewportCommand::Kind::BeginResize: start_window_move(window_, command.direction); break;
            case ViewportCommand::Kind::Minimize: SDL_MinimizeWindow(window_); break;
            case ViewportCommand::Kind::ToggleMaximized:
                if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) {
                    SDL_RestoreWindow(window_);
                } else {
                    SDL_MaximizeWindow(window_);
                }
                break;
        }
    }

    std::string clipboard_text() override {
        char* text = SDL_GetClipboardText();
        // SDL allocates the text, so it is copied before being freed.
        std::string out = text ? text : "";
        SDL_free(text);
        return out;
    }

    void set_clipboard_text(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
    Picker& picker() override { return picker_; }
    bool maximized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }

    void set_cursor(ImGuiMouseCursor cursor) {
        // Called once per frame, so an unchanged cursor costs no SDL call. The starting value, the
        // arrow, matches SDL's default.
        if (cursor == shown_cursor_) return;
        shown_cursor_ = cursor;
        if (cursor == ImGuiMouseCursor_None) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        const SDL_SystemCursor id = cursor_of(cursor);
        // Cursors are made on first use and kept until the destructor. If one cannot be made, the
        // previous shape stays.
        if (!cursors_[id]) cursors_[id] = SDL_CreateSystemCursor(id);
        if (cursors_[id]) SDL_SetCursor(cursors_[id]);
        // Needed after ImGuiMouseCursor_None, which hid the cursor.
        SDL_ShowCursor(SDL_ENABLE);
    }

    // Any thread: a frame after `delay`.
    void wake(std::chrono::milliseconds delay) {
        {
            std::lock_guard lock(mutex_);
            const Clock::time_point at = Clock::now() + delay;
            // The earliest request wins: with a frame due in 100 ms, a call for 500 ms changes
            // nothing and one for 16 ms replaces it. The frame that follows serves them all.
            if (!deadline_ || at < *deadline_) deadline_ = at;
        }
        // The event carries no data. It just ends SDL's wait, so that the loop works out its sleep
        // again from the new deadline.
        SDL_Event event{};
        event.type = wake_event_;
        SDL_PushEvent(&event);
    }

    // A frame is due: the earliest deadline has passed (and is cleared).
    bool due(Clock::time_point now) {
        std::lock_guard lock(mutex_);
        if (!deadline_ || *deadline_ > now) return false;
        deadline_.reset();
        return true;
    }

    // How long the loop may sleep: -1 for as long as it takes.
    int sleep_ms(Clock::time_point now) {
        std::lock_guard lock(mutex_);
        if (!deadline_) return -1;
        // Rounded up, since 0.4 ms rounded down to 0 would have the loop spin until the deadline.
        // A deadline already past gives 0, and the upper bound, about 12 days, keeps the value
        // within an int.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - now).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
    }

    // Must be set before `wake` can be called, as `wake` posts events of this type.
    std::uint32_t wake_event_ = 0;

private:
    SDL_Window* window_;
    ZenityPicker picker_;
    std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors_{};
    ImGuiMouseCursor shown_cursor_ = ImGuiMouseCursor_Arrow;
    std::mutex mutex_;
    std::optional<Clock::time_point> deadline_{};
};

// Undoes SDL's setup on every way out of `run`, the window before the video system. Copying is off
// because two owners would destroy the same window twice.
struct Sdl {
    Sdl() = default;
    Sdl(const Sdl&) = delete;
    Sdl& operator=(const Sdl&) = delete;
    ~Sdl() {
        if (window) SDL_DestroyWindow(window);
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool started = false;
    SDL_Window* window = nullptr;
};

struct WindowGpu {
    RenderState state;
    gpu::Surface surface;
    gpu::SurfaceConfiguration configuration;
};

// Goes from window to surface, adapter, device and format; the first step that fails returns its
// message. The surface comes before the adapter because the request uses it to find an adapter
// that can present to this window. Width and height are left for the loop to set, once it knows
// the size in pixels.
tl::expected<WindowGpu, std::string> open_gpu(SDL_Window* window) {
    auto target = surface_target(window);
    if (!target) return failure(target.error());
    // Only the window's own system: a layer that looks for the default
    // device connects to every system the instance names.
    gpu::InstanceDescriptor descriptor;
    descriptor.xlib_surfaces = std::holds_alternative<gpu::XlibWindow>(*target);
    descriptor.wayland_surfaces = std::holds_alternative<gpu::WaylandWindow>(*target);
    auto instance = gpu::Instance::create(gpu::with_env(descriptor));
    if (!instance) return failure(fmt::format("no graphics adapter: {}", instance.error().text()));
    auto surface = instance->create_surface(*target);
    if (!surface) return failure(surface.error().text());
    auto adapter = instance->request_adapter({gpu::PowerPreference::HighPerformance, false, &*surface});
    if (!adapter) return failure(fmt::format("no graphics adapter: {}", adapter.error().text()));
    auto device = open_device(*adapter);
    if (!device) return failure(device.error());
    const gpu::SurfaceCapabilities capabilities = surface->get_capabilities(*adapter);
    const auto format = target_format(capabilities);
    if (!format) return failure("the window offers no colour format to draw in");
    WindowGpu out;
    out.surface = *surface;
    out.configuration.format = *format;
    // Premultiplied alpha is used where the surface offers it; otherwise the configuration keeps
    // its default mode.
    for (gpu::CompositeAlphaMode mode : capabilities.alpha_modes) {
        if (mode == gpu::CompositeAlphaMode::PreMultiplied) out.configuration.alpha_mode = mode;
    }
    const gpu::Queue queue = device->queue();
    // The renderer is built for the same format as the surface configuration; the two must stay
    // equal, or it could not draw into the window's texture.
    out.state = RenderState{*instance, *adapter, *device, queue, *format,
                            std::make_shared<SharedRenderer>(Renderer(*device, queue, *format))};
    return out;
}

}  // namespace

tl::expected<void, std::string> run(const WindowOptions& options, const Creator& creator) {
    Sdl sdl;
    // The hint must be set before SDL starts its video system, which reads it then.
    if (!options.app_name.empty()) SDL_SetHint(SDL_HINT_APP_NAME, options.app_name.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failure(fmt::format("no window system: {}", SDL_GetError()));
    sdl.started = true;
    std::uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!options.decorated) flags |= SDL_WINDOW_BORDERLESS;
    // Rounds to whole points and keeps the result in range: 800.5 gives 801, and 0.3 rounds to 0
    // and becomes 1.
    const auto side = [](float points) { return static_cast<int>(std::clamp(std::lround(points), 1L, 16384L)); };
    sdl.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  side(options.inner_size.x), side(options.inner_size.y), flags);
    if (!sdl.window) return failure(fmt::format("no window: {}", SDL_GetError()));
    if (options.min_size) SDL_SetWindowMinimumSize(sdl.window, side(options.min_size->x), side(options.min_size->y));
    // SDL reads width * height * 4 bytes from the pointer without knowing the buffer's length, so
    // a 32 by 32 icon needs at least 4096. The product is taken in std::size_t so that it does not
    // wrap at 32 bits.
    if (options.icon && options.icon->width && options.icon->height &&
        options.icon->rgba.size() >= std::size_t{options.icon->width} * options.icon->height * 4) {
        // SDL wants writable pixels and `options` is const, hence the copy. The surface points
        // into it without owning it, so it must live until the surface is freed.
        std::vector<std::uint8_t> pixels = options.icon->rgba;
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(options.icon->width),
                                                               int(options.icon->height), 32,
                                                               int(options.icon->width * 4), SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(sdl.window, icon);
            SDL_FreeSurface(icon);
        }
    }
    auto opened = open_gpu(sdl.window);
    if (!opened) return failure(opened.error());
    WindowGpu& window_gpu = *opened;

    // Declared after `sdl`, so its cursors are freed while SDL's video system is still up.
    Shell shell(sdl.window);
    shell.wake_event_ = SDL_RegisterEvents(1);
    SdlInput events;
    const Clock::time_point start = Clock::now();
    // Each call empties the gathered events, so its result must reach the runner or they are lost.
    // The scale is pixels over points: 1600 pixels across 800 points give 2, and a width of 0
    // falls back to 1.
    const auto input_now = [&]() {
        int w = 0, h = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(sdl.window, &w, &h);
        SDL_GetWindowSizeInPixels(sdl.window, &pw, &ph);
        const float ppp = w > 0 && pw > 0 ? float(pw) / float(w) : 1.0f;
        const SDL_Keymod mod = SDL_GetModState();
        const Modifiers m{(mod & KMOD_ALT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0};
        return events.take(std::chrono::duration<double>(Clock::now() - start).count(), {float(w), float(h)}, ppp, m);
    };
    auto runner = Runner::start(shell, window_gpu.state, creator, input_now());
    if (!runner) return failure(runner.error());
    {
        // The callback holds a reference to `shell`. The runner is destroyed first and clears the
        // callback under this same mutex.
        std::lock_guard lock((*runner)->repaint_line()->mutex);
        (*runner)->repaint_line()->deliver = [&shell](std::chrono::milliseconds delay) { shell.wake(delay); };
    }

    std::uint32_t configured_w = 0, configured_h = 0;
    // True at the start, so the first frame is drawn without waiting for an event.
    bool need = true;
    // Input makes one more frame after the one that takes it; any frame
    // pays that debt.
    bool input_seen = false;
    bool owed = false;
    for (;;) {
        SDL_Event e;
        const auto handle = [&](const SDL_Event& event) {
            if (event.type == shell.wake_event_) return;
            const SdlInput::Wants wants = events.add(event);
            if (wants != SdlInput::Wants::Nothing) need = true;
            if (wants == SdlInput::Wants::FrameAndSettle) input_seen = true;
        };
        // Sleeps just when no frame is due. After the first event the poll loop below takes the
        // rest, so a burst of mouse motion costs one frame.
        if (!need && !owed) {
            const int wait = shell.sleep_ms(Clock::now());
            if (wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait)) handle(e);
        }
        while (SDL_PollEvent(&e)) handle(e);
        if (shell.due(Clock::now())) need = true;
        if (!need && !owed) continue;
        need = false;
        // After a mouse move, `input_seen` makes this frame leave `owed` true, so the next pass
        // does not sleep and draws again. With no new input that second frame sets `owed` to false
        // and the loop can sleep.
        owed = input_seen;
        input_seen = false;

        ImDrawData& data = (*runner)->frame(input_now());
        shell.set_cursor(ImGui::GetMouseCursor());
        int pw = 0, ph = 0;
        SDL_GetWindowSizeInPixels(sdl.window, &pw, &ph);
        // A window without pixels, as when minimized, cannot have its surface configured. The
        // app's frame has still run, so its input is not lost.
        if (pw > 0 && ph > 0) {
            // Compared in pixels, so a change of scale also configures the surface anew, even if
            // the size in points stays the same.
            if (std::uint32_t(pw) != configured_w || std::uint32_t(ph) != configured_h) {
                configured_w = window_gpu.configuration.width = std::uint32_t(pw);
                configured_h = window_gpu.configuration.height = std::uint32_t(ph);
                window_gpu.surface.configure(window_gpu.state.device, window_gpu.configuration);
            }
            auto frame = window_gpu.surface.get_current_texture();
            // A second try at once; if that fails too, the frame is skipped.
            if (!frame) frame = window_gpu.surface.get_current_texture();
            if (frame) {
                const auto c = (*runner)->clear_colour();
                gpu::CommandEncoder encoder = window_gpu.state.device.create_command_encoder("gui frame");
                {
                    // The app was given the same renderer through its RenderState, so drawing
                    // takes the lock; submitting and presenting do not need it.
                    std::unique_lock lock(window_gpu.state.renderer->mutex);
                    window_gpu.state.renderer->renderer.render(encoder, frame->texture.create_view(),
                                                               frame->texture.width(), frame->texture.height(), data,
                                                               {c[0], c[1], c[2], c[3]});
                }
                window_gpu.state.queue.submit(encoder.finish());
                frame->present();
            } else {
                // Drawn again once the window has settled.
                need = true;
                // No real size matches 0, so the next pass configures the surface again before
                // asking for a texture.
                configured_w = configured_h = 0;
            }
        }
        // Checked after drawing, so the frame in which the app ends is still shown.
        if ((*runner)->done()) break;
    }
    (*runner)->finish();
    // The app and its context go while the device still exists. The wait then lets submitted work
    // finish before the device and surface are released on return.
    runner->reset();
    window_gpu.state.device.poll(gpu::PollType::Wait);
    return {};
}

}  // namespace gui
