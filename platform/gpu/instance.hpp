#pragma once
// The entry point of the layer: picks back-ends, finds adapters, makes
// window surfaces.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gpu/adapter.hpp"
#include "gpu/result.hpp"
#include "gpu/surface.hpp"

namespace gpu {

namespace detail {
struct InstanceState;
}

namespace Backend {
enum : std::uint32_t {
    Vulkan = 1u << 1,
    Metal = 1u << 2,
    Dx12 = 1u << 3,
    Gl = 1u << 4,
    BrowserWebGpu = 1u << 5,
    Primary = Vulkan | Metal | Dx12 | BrowserWebGpu,
};
}

namespace InstanceFlag {
enum : std::uint32_t {
    Debug = 1u << 0,       // object labels reach the driver's tools
    Validation = 1u << 1,  // the Vulkan validation layer, when installed
};
}

struct InstanceDescriptor {
    std::uint32_t backends = Backend::Primary;
    std::uint32_t flags = 0;
    // Receives each validation-layer message; without one they are printed
    // on standard error.
    std::function<void(const std::string&)> on_validation_message;
    // The window systems whose surfaces the instance can make. A headless
    // instance asks for none, so that no layer connects to a display.
    bool xlib_surfaces = true;
    bool wayland_surfaces = true;
};

// The layer's environment overrides: "GPU_BACKEND" (a comma list of vulkan,
// metal, dx12, gl, webgpu) replaces the back-ends; "GPU_VALIDATION" 1 turns
// validation and debugging on, 0 off.
InstanceDescriptor with_env(InstanceDescriptor descriptor);

enum class PowerPreference { None, LowPower, HighPerformance };

struct RequestAdapterOptions {
    PowerPreference power_preference = PowerPreference::None;
    // Only software adapters; without it, a software adapter is still taken
    // when nothing else is there.
    bool force_fallback_adapter = false;
    const Surface* compatible_surface = nullptr;
};

class Instance {
public:
    Instance() = default;

    // Fails when no back-end of the set can be opened here (only Vulkan is
    // built on this platform).
    static Result<Instance> create(const InstanceDescriptor& descriptor = {});

    Result<Adapter> request_adapter(const RequestAdapterOptions& options = {}) const;
    Result<Surface> create_surface(const SurfaceTarget& target) const;
    // Validation messages seen so far (the count; each went to the callback).
    std::uint64_t validation_message_count() const;

    explicit Instance(std::shared_ptr<detail::InstanceState> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<detail::InstanceState> state_{};
};

}  // namespace gpu
