#pragma once
// What an app sees of the GUI platform: the frame's input, ImGui, fonts,
// textures, the clipboard, the pickers, repaint requests and the window's
// title and commands. The window shell and the headless harness each
// stand behind it as its `Platform`.
//
// Threads: a context is used on the main thread only, but for
// `request_repaint`, `request_repaint_after` and the `Repainter` it hands
// out, which any thread may call at any time, also after the window has
// closed (they then do nothing).

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include <tl/expected.hpp>

#include "gpu/gpu.hpp"
#include "gui/fonts.hpp"
#include "gui/input.hpp"
#include "gui/pickers.hpp"
#include "gui/renderer.hpp"
#include "gui/texture_memory.hpp"
#include "gui/theme.hpp"
#include "gui/widget_log.hpp"

struct ImGuiContext;

namespace gui {

enum class ResizeDirection : std::uint8_t { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

// The launcher's own title bar and frame move and size the window.
struct ViewportCommand {
    enum class Kind : std::uint8_t { StartMove, ToggleMaximized, Minimize, BeginResize };
    Kind kind = Kind::StartMove;
    ResizeDirection direction = ResizeDirection::North;  // BeginResize only

    bool operator==(const ViewportCommand&) const = default;
};

// Where a context's requests go.
class Platform {
public:
    virtual ~Platform() = default;
    virtual void set_title(const std::string& title) = 0;
    virtual void send(const ViewportCommand& command) = 0;
    virtual std::string clipboard_text() = 0;
    virtual void set_clipboard_text(const std::string& text) = 0;
    virtual Picker& picker() = 0;
    // Whether the window fills the screen as the window system's maximised
    // state; a platform without one never is.
    virtual bool maximized() const { return false; }
};

namespace detail {
// The frame loop's wake-up, shared with every `Repainter`.
struct RepaintLine {
    std::mutex mutex;
    // Takes the delay (0: now); empty once the loop has gone.
    std::function<void(std::chrono::milliseconds)> deliver;
};
}  // namespace detail

// A handle on the frame loop for any thread.
class Repainter {
public:
    Repainter() = default;
    explicit Repainter(std::shared_ptr<detail::RepaintLine> line) : line_(std::move(line)) {}

    void request_repaint() const { request_repaint_after(std::chrono::milliseconds(0)); }
    void request_repaint_after(std::chrono::milliseconds delay) const;

private:
    std::shared_ptr<detail::RepaintLine> line_{};
};

// A GUI texture loaded from a picture; the last copy dropped frees it.
class TextureHandle {
public:
    TextureHandle() = default;
    TextureId id() const { return state_ ? state_->id : 0; }
    std::uint32_t width() const { return state_ ? state_->width : 0; }
    std::uint32_t height() const { return state_ ? state_->height : 0; }
    void* imgui_id() const { return imgui_texture(id()); }

    struct State {
        ~State();
        std::weak_ptr<SharedRenderer> renderer;
        TextureId id = 0;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    explicit TextureHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_{};
};

class Context {
public:
    // `renderer` is none where nothing is drawn (the harness without a GPU).
    Context(Platform& platform, std::shared_ptr<SharedRenderer> renderer, std::shared_ptr<detail::RepaintLine> line);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    ImGuiContext* imgui() const { return imgui_; }
    const Input& input() const { return input_; }
    float pixels_per_point() const { return input_.pixels_per_point; }
    const std::vector<std::filesystem::path>& dropped_files() const { return input_.dropped; }

    // Any thread.
    void request_repaint() const { repainter().request_repaint(); }
    void request_repaint_after(std::chrono::milliseconds delay) const { repainter().request_repaint_after(delay); }
    Repainter repainter() const { return Repainter(line_); }

    // Sent to the window only when it differs from the last one sent.
    void set_title(const std::string& title);
    // Ends the run after this frame.
    void close() { close_ = true; }
    // Keeps the window open after this frame's `input().close_requested`.
    void cancel_close() { cancel_close_ = true; }
    void send(const ViewportCommand& command) { platform_.send(command); }
    bool maximized() const { return platform_.maximized(); }

    std::string clipboard_text() { return platform_.clipboard_text(); }
    void set_clipboard_text(const std::string& text) { platform_.set_clipboard_text(text); }
    Picker& picker() { return platform_.picker(); }

    Fonts& fonts() { return fonts_; }
    // The look the kit's widgets draw with; `set_theme` also applies it to
    // ImGui's style, and the body text style becomes the frame's font.
    const Theme& theme() const { return theme_; }
    void set_theme(const Theme& theme);
    // The family at a size in points; see `Fonts::font`.
    ImFont* font(const std::string& family, float points) { return fonts_.font(family, points); }

    // The widget log's recorder, when one is attached (the harness's).
    Recorder* recorder() const { return recorder_; }
    void attach_recorder(Recorder* recorder) { recorder_ = recorder; }

    // What the panels have left of the screen this frame (all of it at
    // the start of a frame), and the panels' sizes, kept for the run.
    Rect free_area() const { return free_area_; }
    void set_free_area(Rect area) { free_area_ = area; }
    float& panel_size(const std::string& id, float initial) { return panel_sizes_.try_emplace(id, initial).first->second; }

    // The rows being laid out, innermost last (see layout.hpp).
    struct Row {
        enum class Kind : std::uint8_t { Horizontal, Wrapping, Grid } kind = Kind::Horizontal;
        bool first = true;
    };
    std::vector<Row>& rows() { return rows_; }

    // The modals called this frame, by ImGui id (see containers.hpp).
    std::vector<unsigned>& shown_modals() { return shown_modals_; }

    // Presses under way, by ImGui id, for `interact`.
    struct Press {
        Vec2 origin;
        double time = 0;
        bool dragging = false;
    };
    std::unordered_map<unsigned, Press>& presses() { return presses_; }

    // Input queries beyond the record: what ImGui's widgets hold.
    bool wants_keyboard() const;     // a widget takes typed text now
    bool widget_has_focus() const;   // a widget is active or has the keyboard focus
    bool any_button_down() const;

    // Textures kept for the rest of the run under an id of the caller's.
    TextureMemory& texture_memory() { return texture_memory_; }

    std::uint32_t max_texture_side() const;
    tl::expected<TextureHandle, std::string> load_texture(const std::string& name, std::uint32_t width,
                                                          std::uint32_t height, std::span<const std::uint8_t> rgba,
                                                          const TextureOptions& options = {});

    // For the frame runner.
    void begin_frame(const Input& input);
    bool close_wanted() const { return close_ || (input_.close_requested && !cancel_close_); }
    void build_fonts_if_needed();

private:
    Platform& platform_;
    std::shared_ptr<SharedRenderer> renderer_;
    std::shared_ptr<detail::RepaintLine> line_;
    ImGuiContext* imgui_ = nullptr;
    Input input_{};
    Fonts fonts_;
    Theme theme_{};
    std::optional<std::string> title_{};
    std::string clipboard_{};  // what ImGui last read
    bool close_ = false;
    bool cancel_close_ = false;
    Recorder* recorder_ = nullptr;
    std::unordered_map<unsigned, Press> presses_{};
    Rect free_area_{};
    std::vector<Row> rows_{};
    std::vector<unsigned> shown_modals_{};
    std::unordered_map<std::string, float> panel_sizes_{};
    TextureMemory texture_memory_{};
    TextureId font_texture_ = 0;
    TextureId next_plain_id_ = 1;
};

// The GPU render state that the creator gets: the device that the shell
// draws with, for the programs' own painters.
struct RenderState {
    gpu::Instance instance;
    gpu::Adapter adapter;
    gpu::Device device;
    gpu::Queue queue;
    gpu::TextureFormat target_format = gpu::TextureFormat::Rgba8Unorm;
    std::shared_ptr<SharedRenderer> renderer;
};

// The application hooks.
class App {
public:
    virtual ~App() = default;
    virtual void frame(Context& context) = 0;
    // Premultiplied RGBA, 0 to 1.
    virtual std::array<float, 4> clear_colour() const { return {8 / 255.0f, 8 / 255.0f, 8 / 255.0f, 180 / 255.0f}; }
    virtual void on_exit() {}
};

// Runs once, before the first frame; none ends the run as a failure.
using Creator = std::function<std::unique_ptr<App>(Context& context, const std::optional<RenderState>& render_state)>;

}  // namespace gui
