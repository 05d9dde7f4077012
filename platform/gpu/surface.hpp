#pragma once
// Window surfaces and their swapchains. The window system hands in native
// handles (for SDL2 windows: from SDL_GetWindowWMInfo).

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "gpu/texture.hpp"
#include "gpu/types.hpp"

namespace gpu {

namespace detail {
struct SurfaceState;
}

class Adapter;
class Device;

struct XlibWindow {
    void* display = nullptr;     // Display*
    unsigned long window = 0;    // Window
};

struct WaylandWindow {
    void* display = nullptr;     // wl_display*
    void* surface = nullptr;     // wl_surface*
};

using SurfaceTarget = std::variant<XlibWindow, WaylandWindow>;

enum class PresentMode { Fifo, FifoRelaxed, Immediate, Mailbox };
enum class CompositeAlphaMode { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };

struct SurfaceCapabilities {
    std::vector<TextureFormat> formats{};  // preferred first
    std::vector<PresentMode> present_modes{};
    std::vector<CompositeAlphaMode> alpha_modes{};
    std::uint32_t usages = 0;  // TextureUsage bits
};

struct SurfaceConfiguration {
    std::uint32_t usage = TextureUsage::RenderAttachment;
    TextureFormat format = TextureFormat::Bgra8UnormSrgb;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PresentMode present_mode = PresentMode::Fifo;  // falls back to Fifo when not offered
    CompositeAlphaMode alpha_mode = CompositeAlphaMode::Auto;
};

enum class SurfaceStatus { Timeout, Outdated, Lost, OutOfMemory, NotConfigured };

struct SurfaceError {
    SurfaceStatus status = SurfaceStatus::Lost;
    std::string message{};

    std::string text() const;
};

// One swapchain image to draw into; `present` shows it. Presenting twice
// or drawing after presenting is an error.
struct SurfaceTexture {
    Texture texture{};
    bool suboptimal = false;

    void present();

    std::shared_ptr<detail::SurfaceState> surface{};
    std::uint32_t image_index = 0;
};

class Surface {
public:
    Surface() = default;

    SurfaceCapabilities get_capabilities(const Adapter& adapter) const;
    // (Re)builds the swapchain; errors go to the device's error handling.
    void configure(const Device& device, const SurfaceConfiguration& configuration);
    // The next image. A swapchain that is out of date, or no longer the
    // window's size, is rebuilt once with the last configuration at the
    // window's size before this gives Outdated.
    tl::expected<SurfaceTexture, SurfaceError> get_current_texture();

    explicit Surface(std::shared_ptr<detail::SurfaceState> state) : state_(std::move(state)) {}
    const std::shared_ptr<detail::SurfaceState>& state() const { return state_; }

private:
    std::shared_ptr<detail::SurfaceState> state_{};
};

}  // namespace gpu
