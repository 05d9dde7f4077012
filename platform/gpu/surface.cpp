/*
 * Turns a native X11 or Wayland window into a Vulkan surface and hands out its swapchain images as
 * textures. Configuring stores the device and the wanted settings in a shared SurfaceState and
 * builds the swapchain from them. For each frame an image is acquired, moved to the general layout
 * for drawing, then moved to the present layout and queued for display. Semaphores tie these steps
 * together on the GPU: the first move waits for the acquire, and the present waits for the second
 * move. A resized or outdated window only sets a flag, which the next acquire serves by
 * rebuilding.
 */
#include "gpu/surface.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "gpu/adapter.hpp"
#include "gpu/detail.hpp"
#include "gpu/instance.hpp"

// The Xlib types the Vulkan header names, declared as Xlib does, so that the
// X11 headers and their macros stay out of the layer.
typedef struct _XDisplay Display;
typedef unsigned long Window;
typedef unsigned long VisualID;
#include <vulkan/vulkan_wayland.h>
#include <vulkan/vulkan_xlib.h>

namespace gpu {

namespace detail {

// The swapchain goes first because Vulkan requires every swapchain of a surface to be destroyed
// before the surface itself. The handle is null when creating the surface failed.
SurfaceState::~SurfaceState() {
    release_swapchain();
    if (surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(instance->instance, surface, nullptr);
}

// Frees what belongs to the current swapchain and leaves the state ready for a new build. It still
// reads `device`, so a caller that switches devices must call it before storing the new one.
// Running it twice does no harm, since the lists are cleared and the handle is nulled.
void SurfaceState::release_swapchain() {
    if (!device) return;
    VkDevice handle = device->core->device;
    // Semaphores may not be destroyed while a submission still uses them, so the device has to be
    // idle first.
    vkDeviceWaitIdle(handle);
    (void)device->retire(true);
    for (VkSemaphore s : acquired) vkDestroySemaphore(handle, s, nullptr);
    for (VkSemaphore s : rendered) vkDestroySemaphore(handle, s, nullptr);
    acquired.clear();
    rendered.clear();
    acquire_serials.clear();
    // Callers may still hold these textures through shared pointers. Clearing the list drops only
    // this reference, so the flag is what marks the held ones as dead.
    for (auto& image : images) image->valid = false;
    images.clear();
    if (swapchain != VK_NULL_HANDLE) vkDestroySwapchainKHR(handle, swapchain, nullptr);
    swapchain = VK_NULL_HANDLE;
}

}  // namespace detail

namespace {

using detail::SurfaceState;

VkPresentModeKHR vk_present_mode(PresentMode mode) {
    switch (mode) {
    case PresentMode::Fifo: return VK_PRESENT_MODE_FIFO_KHR;
    case PresentMode::FifoRelaxed: return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    case PresentMode::Immediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
    case PresentMode::Mailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
    }
    // Reached only by a value outside the enum. FIFO is the one mode Vulkan requires of every
    // surface.
    return VK_PRESENT_MODE_FIFO_KHR;
}

// Modes without a counterpart in PresentMode give nullopt, and get_capabilities leaves them out of
// its list.
std::optional<PresentMode> from_vk_present_mode(VkPresentModeKHR mode) {
    switch (mode) {
    case VK_PRESENT_MODE_FIFO_KHR: return PresentMode::Fifo;
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return PresentMode::FifoRelaxed;
    case VK_PRESENT_MODE_IMMEDIATE_KHR: return PresentMode::Immediate;
    case VK_PRESENT_MODE_MAILBOX_KHR: return PresentMode::Mailbox;
    default: return std::nullopt;
    }
}

// Takes the wanted mode if the surface supports it, otherwise the lowest supported bit. If
// PreMultiplied (2) is wanted and only Inherit (8) is supported, the loop tries 1, 2 and 4 and
// returns 8.
VkCompositeAlphaFlagBitsKHR vk_alpha(CompositeAlphaMode mode, VkCompositeAlphaFlagsKHR supported) {
    VkCompositeAlphaFlagBitsKHR want = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    switch (mode) {
    case CompositeAlphaMode::Auto:
    case CompositeAlphaMode::Opaque: want = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR; break;
    case CompositeAlphaMode::PreMultiplied: want = VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR; break;
    case CompositeAlphaMode::PostMultiplied: want = VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR; break;
    case CompositeAlphaMode::Inherit: want = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR; break;
    }
    if (supported & want) return want;
    for (std::uint32_t bit = 1; bit <= VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR; bit <<= 1) {
        if (supported & bit) return static_cast<VkCompositeAlphaFlagBitsKHR>(bit);
    }
    return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

// Vulkan usages other than these four are dropped, so build_swapchain refuses a configuration that
// asks for anything else.
std::uint32_t texture_usages(VkImageUsageFlags flags) {
    std::uint32_t usages = 0;
    if (flags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) usages |= TextureUsage::RenderAttachment;
    if (flags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) usages |= TextureUsage::CopySrc;
    if (flags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) usages |= TextureUsage::CopyDst;
    if (flags & VK_IMAGE_USAGE_SAMPLED_BIT) usages |= TextureUsage::TextureBinding;
    return usages;
}

// The inverse of texture_usages. Unknown bits would vanish here, but build_swapchain has refused
// them before it calls this.
VkImageUsageFlags vk_image_usage(std::uint32_t usage) {
    VkImageUsageFlags flags = 0;
    if (usage & TextureUsage::RenderAttachment) flags |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (usage & TextureUsage::CopySrc) flags |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    if (usage & TextureUsage::CopyDst) flags |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (usage & TextureUsage::TextureBinding) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
    return flags;
}

std::vector<TextureFormat> surface_formats(VkPhysicalDevice physical, VkSurfaceKHR surface) {
    std::uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> list(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface, &count, list.data());
    std::vector<TextureFormat> formats;
    for (const auto& entry : list) {
        // build_swapchain creates images in this colour space only, so a format offered solely
        // with another one must not be listed.
        if (entry.colorSpace != VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) continue;
        auto format = detail::from_vk_format(entry.format);
        if (format && std::find(formats.begin(), formats.end(), *format) == formats.end()) formats.push_back(*format);
    }
    // Puts sRGB formats first and keeps the driver's order within each group: linear A, sRGB A,
    // linear B becomes sRGB A, linear A, linear B.
    std::stable_partition(formats.begin(), formats.end(), [](TextureFormat f) { return format_info(f).is_srgb; });
    return formats;
}

// Runs a one-off layout change of a swapchain image on the queue.
Result<void> transition(detail::DeviceState& device, VkImage image, VkImageLayout from, VkImageLayout to,
                        VkSemaphore wait, VkSemaphore signal) {
    // Either semaphore may be null: an acquire passes only one to wait on, a present only one to
    // signal.
    auto commands = detail::begin_commands(device.core, "surface");
    if (!commands) return tl::unexpected(commands.error());
    detail::image_layout((*commands)->commands, image, VK_IMAGE_ASPECT_COLOR_BIT, from, to);
    vkEndCommandBuffer((*commands)->commands);
    return device.submit({*commands}, wait, signal);
}

// Gives nullopt on success and a message on failure. The image and semaphore lists are appended
// to, so they must be empty on entry, which rebuild sees to. The device and configuration must
// already be stored in the state.
std::optional<std::string> build_swapchain(SurfaceState& s) {
    detail::DeviceState& device = *s.device;
    VkDevice handle = device.core->device;
    VkPhysicalDevice physical = device.core->physical;
    const SurfaceConfiguration& config = s.configuration;

    VkSurfaceCapabilitiesKHR caps;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, s.surface, &caps) != VK_SUCCESS) {
        return "the surface's capabilities could not be read";
    }
    auto formats = surface_formats(physical, s.surface);
    if (std::find(formats.begin(), formats.end(), config.format) == formats.end()) {
        return fmt::format("the surface does not offer {}", format_name(config.format));
    }
    // Any requested bit the surface lacks survives the mask: asking for RenderAttachment and
    // CopySrc where only RenderAttachment is offered leaves CopySrc, and the build is refused.
    if ((config.usage & ~texture_usages(caps.supportedUsageFlags)) != 0) {
        return fmt::format("the surface does not offer the usage {:#x}", config.usage);
    }
    std::uint32_t count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, s.surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, s.surface, &count, modes.data());
    VkPresentModeKHR mode = vk_present_mode(config.present_mode);
    // A mode that is not offered is no error, because FIFO can stand in for it on any surface.
    if (std::find(modes.begin(), modes.end(), mode) == modes.end()) mode = VK_PRESENT_MODE_FIFO_KHR;

    // The window decides the size when it reports one.
    VkExtent2D extent{config.width, config.height};
    // All bits set is Vulkan's way of saying that the swapchain decides the size; only then does
    // the configured size count. The clamp then keeps it within the surface's limits, so a width
    // of 5000 with a maximum of 4096 becomes 4096.
    if (caps.currentExtent.width != 0xFFFFFFFFu) extent = caps.currentExtent;
    extent.width = std::clamp(extent.width, caps.minImageExtent.width, caps.maxImageExtent.width);
    extent.height = std::clamp(extent.height, caps.minImageExtent.height, caps.maxImageExtent.height);
    // A minimised window can report a zero size, and Vulkan does not allow a swapchain without
    // area.
    if (extent.width == 0 || extent.height == 0) return "the window has no area";
    // One image above the minimum lets the application hold one without waiting on the display. A
    // maximum of 0 means no limit: a minimum of 2 with maximum 0 gives 3, while a minimum and
    // maximum of 3 give 4, cut back to 3.
    std::uint32_t images = std::max(caps.minImageCount + 1, 3u);
    if (caps.maxImageCount != 0) images = std::min(images, caps.maxImageCount);

    VkSwapchainKHR old = s.swapchain;
    s.swapchain = VK_NULL_HANDLE;
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = s.surface;
    info.minImageCount = images;
    info.imageFormat = detail::vk_format(config.format);
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = vk_image_usage(config.usage);
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = vk_alpha(config.alpha_mode, caps.supportedCompositeAlpha);
    info.presentMode = mode;
    info.clipped = VK_TRUE;
    info.oldSwapchain = old;
    VkResult result = vkCreateSwapchainKHR(handle, &info, nullptr, &s.swapchain);
    // Passing a swapchain as the predecessor retires it even when the creation fails, so it is
    // destroyed whatever the result.
    if (old != VK_NULL_HANDLE) vkDestroySwapchainKHR(handle, old, nullptr);
    if (result != VK_SUCCESS) {
        s.swapchain = VK_NULL_HANDLE;
        return fmt::format("the swapchain could not be made (VkResult {})", static_cast<int>(result));
    }

    // The driver may create more images than were asked for, so the count is read back and sizes
    // everything below.
    vkGetSwapchainImagesKHR(handle, s.swapchain, &count, nullptr);
    std::vector<VkImage> handles(count);
    vkGetSwapchainImagesKHR(handle, s.swapchain, &count, handles.data());
    VkSemaphoreCreateInfo semaphore{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    for (VkImage image : handles) {
        auto texture = std::make_shared<detail::TextureState>();
        texture->device = s.device;
        texture->core = device.core;
        texture->image = image;
        // The image belongs to the swapchain and goes away with it, not with this texture.
        texture->owns_image = false;
        texture->descriptor = {"surface", {extent.width, extent.height, 1}, 1, 1, TextureDimension::D2, config.format,
                               config.usage};
        texture->presented = true;  // not drawable until acquired
        s.images.push_back(std::move(texture));
        // One per image rather than per frame: the present waits on it, and it can be signalled
        // again once that same image has been acquired anew.
        VkSemaphore rendered = VK_NULL_HANDLE;
        vkCreateSemaphore(handle, &semaphore, nullptr, &rendered);
        s.rendered.push_back(rendered);
    }
    // One slot more than there are images, as the bound is inclusive: 3 images get 4 slots. The
    // semaphore must be chosen before the acquire tells which image comes, so these cannot be tied
    // to an image index. Serial 0 marks a slot that no submission has waited on yet.
    for (std::uint32_t i = 0; i <= count; ++i) {
        VkSemaphore acquired = VK_NULL_HANDLE;
        vkCreateSemaphore(handle, &semaphore, nullptr, &acquired);
        s.acquired.push_back(acquired);
        s.acquire_serials.push_back(0);
    }
    s.next_acquire = 0;
    s.needs_rebuild = false;
    return std::nullopt;
}

// Takes the old handle out of the state while release_swapchain runs, so that images and
// semaphores are freed but the swapchain survives to be passed on as the predecessor.
std::optional<std::string> rebuild(SurfaceState& s) {
    VkSwapchainKHR keep = s.swapchain;
    s.swapchain = VK_NULL_HANDLE;  // handed to the new one as its predecessor
    s.release_swapchain();
    s.swapchain = keep;
    return build_swapchain(s);
}

}  // namespace

std::string SurfaceError::text() const {
    switch (status) {
    case SurfaceStatus::Timeout: return "the surface timed out: " + message;
    case SurfaceStatus::Outdated: return "the surface is out of date: " + message;
    case SurfaceStatus::Lost: return "the surface is lost: " + message;
    case SurfaceStatus::OutOfMemory: return "out of memory for the surface: " + message;
    case SurfaceStatus::NotConfigured: return "the surface is not configured: " + message;
    }
    return message;
}

// Empty handles are the caller's mistake and give a Validation error; a missing driver extension
// or a failed call gives an Internal one. The state keeps the instance it was made from, because
// its destructor needs that instance to destroy the surface.
Result<Surface> Instance::create_surface(const SurfaceTarget& target) const {
    if (!state_) return fail(ErrorFilter::Validation, "create_surface on an empty instance");
    auto surface = std::make_shared<SurfaceState>();
    surface->instance = state_;
    VkResult result = VK_ERROR_EXTENSION_NOT_PRESENT;
    if (const auto* xlib = std::get_if<XlibWindow>(&target)) {
        if (!xlib->display || xlib->window == 0) return fail(ErrorFilter::Validation, "the X11 window handles are empty");
        if (!state_->xlib) return fail(ErrorFilter::Internal, "the Vulkan driver offers no X11 surfaces");
        VkXlibSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR};
        info.dpy = static_cast<Display*>(xlib->display);
        info.window = xlib->window;
        result = vkCreateXlibSurfaceKHR(state_->instance, &info, nullptr, &surface->surface);
    } else {
        // SurfaceTarget has two alternatives, so a target that is not Xlib is Wayland.
        const auto& wayland = std::get<WaylandWindow>(target);
        if (!wayland.display || !wayland.surface) {
            return fail(ErrorFilter::Validation, "the Wayland window handles are empty");
        }
        if (!state_->wayland) return fail(ErrorFilter::Internal, "the Vulkan driver offers no Wayland surfaces");
        VkWaylandSurfaceCreateInfoKHR info{VK_STRUCTURE_TYPE_WAYLAND_SURFACE_CREATE_INFO_KHR};
        info.display = static_cast<wl_display*>(wayland.display);
        info.surface = static_cast<wl_surface*>(wayland.surface);
        result = vkCreateWaylandSurfaceKHR(state_->instance, &info, nullptr, &surface->surface);
    }
    if (result != VK_SUCCESS) {
        // Returning destroys the state, and the null handle makes its destructor skip
        // vkDestroySurfaceKHR.
        surface->surface = VK_NULL_HANDLE;
        return fail(ErrorFilter::Internal,
                    fmt::format("the window surface could not be made (VkResult {})", static_cast<int>(result)));
    }
    return Surface(std::move(surface));
}

// Gives empty capabilities for an empty surface or adapter. If the last query fails, usages stay 0
// and no alpha mode is listed, not even Auto.
SurfaceCapabilities Surface::get_capabilities(const Adapter& adapter) const {
    SurfaceCapabilities caps;
    if (!state_ || !adapter.state()) return caps;
    VkPhysicalDevice physical = adapter.state()->physical;
    caps.formats = surface_formats(physical, state_->surface);
    std::uint32_t count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, state_->surface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, state_->surface, &count, modes.data());
    for (VkPresentModeKHR mode : modes) {
        if (auto known = from_vk_present_mode(mode)) caps.present_modes.push_back(*known);
    }
    VkSurfaceCapabilitiesKHR vk;
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, state_->surface, &vk) == VK_SUCCESS) {
        caps.usages = texture_usages(vk.supportedUsageFlags);
        // Auto needs no check, since vk_alpha settles on a supported mode for it.
        caps.alpha_modes.push_back(CompositeAlphaMode::Auto);
        if (vk.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) caps.alpha_modes.push_back(CompositeAlphaMode::Opaque);
        if (vk.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR) {
            caps.alpha_modes.push_back(CompositeAlphaMode::PreMultiplied);
        }
        if (vk.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR) {
            caps.alpha_modes.push_back(CompositeAlphaMode::PostMultiplied);
        }
        if (vk.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) caps.alpha_modes.push_back(CompositeAlphaMode::Inherit);
    }
    return caps;
}

void Surface::configure(const Device& device, const SurfaceConfiguration& configuration) {
    if (!state_ || !device.state()) return;
    // Must come before the new device is stored, because the old swapchain and semaphores have to
    // be destroyed with the device that made them.
    if (state_->device && state_->device != device.state()) state_->release_swapchain();
    // Refused before anything is stored, so the former configuration remains.
    if (configuration.width == 0 || configuration.height == 0) {
        device.state()->report(ErrorFilter::Validation, "configure: the surface size is empty");
        return;
    }
    // Both are set before the rebuild, which reads them from the state, as later rebuilds in
    // get_current_texture do.
    state_->device = device.state();
    state_->configuration = configuration;
    if (auto error = rebuild(*state_)) device.state()->report(ErrorFilter::Validation, "configure: " + *error);
}

tl::expected<SurfaceTexture, SurfaceError> Surface::get_current_texture() {
    auto refuse = [](SurfaceStatus status, std::string message) {
        return tl::unexpected(SurfaceError{status, std::move(message)});
    };
    if (!state_ || !state_->device) return refuse(SurfaceStatus::NotConfigured, "configure it first");
    SurfaceState& s = *state_;
    detail::DeviceState& device = *s.device;
    // The second round exists for an acquire that finds the swapchain out of date: the first round
    // sets the flag, the second rebuilds and tries again. Other failures return at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Not every driver reports a resized window as out of date (Mesa's
        // software path draws on, clipped), so the size is compared too.
        VkSurfaceCapabilitiesKHR caps;
        if (!s.images.empty() &&
            vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device.core->physical, s.surface, &caps) == VK_SUCCESS &&
            caps.currentExtent.width != 0xFFFFFFFFu &&
            (caps.currentExtent.width != s.images[0]->descriptor.size.width ||
             caps.currentExtent.height != s.images[0]->descriptor.size.height)) {
            s.needs_rebuild = true;
        }
        if (s.needs_rebuild || s.swapchain == VK_NULL_HANDLE) {
            if (auto error = rebuild(s)) return refuse(SurfaceStatus::Outdated, *error);
        }
        // Read only after a possible rebuild, which sets the index back to 0 and replaces the
        // semaphores.
        std::size_t slot = s.next_acquire;
        // The semaphore is free again once the submission that waited on it ran.
        while (device.completed_serial < s.acquire_serials[slot] && !device.in_flight.empty()) {
            // With a recorded serial of 12 and 10 completed, this goes on until 12 is reached. The
            // break keeps a failing device from looping forever.
            if (!device.retire(true)) break;
        }
        std::uint32_t index = 0;
        // The timeout is in nanoseconds, so this blocks for at most one second.
        VkResult result = vkAcquireNextImageKHR(device.core->device, s.swapchain, 1'000'000'000ull, s.acquired[slot],
                                                VK_NULL_HANDLE, &index);
        if (result == VK_ERROR_OUT_OF_DATE_KHR) {
            s.needs_rebuild = true;
            continue;
        }
        // A failed acquire does not signal the semaphore, so the slot is not advanced and serves
        // the next call.
        if (result == VK_TIMEOUT || result == VK_NOT_READY) return refuse(SurfaceStatus::Timeout, "no image was free");
        if (result == VK_ERROR_SURFACE_LOST_KHR) return refuse(SurfaceStatus::Lost, "the window is gone");
        // A suboptimal result still delivers an image and signals the semaphore, so it must be
        // carried on with like a success.
        if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
            return refuse(SurfaceStatus::OutOfMemory, fmt::format("VkResult {}", static_cast<int>(result)));
        }
        s.next_acquire = (slot + 1) % s.acquired.size();
        auto& texture = s.images[index];
        // Coming from the undefined layout lets the driver discard the old pixels, so the caller
        // must not count on the previous frame being there.
        auto moved = transition(device, texture->image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL,
                                s.acquired[slot], VK_NULL_HANDLE);
        // Records the submission that waits on this slot's semaphore: if next_serial is 8 after
        // the submit, the slot stores 7, and its next use waits until 7 has completed.
        s.acquire_serials[slot] = device.next_serial - 1;
        if (!moved) return refuse(SurfaceStatus::Lost, moved.error().message);
        texture->presented = false;
        texture->valid = true;
        // The returned texture shares the surface state, which therefore lives at least as long as
        // the frame is held.
        return SurfaceTexture{Texture(texture), result == VK_SUBOPTIMAL_KHR, state_, index};
    }
    return refuse(SurfaceStatus::Outdated, "the swapchain stayed out of date after a rebuild");
}

void SurfaceTexture::present() {
    if (!surface || !surface->device || !texture.state()) return;
    SurfaceState& s = *surface;
    detail::DeviceState& device = *s.device;
    auto& state = texture.state();
    // A rebuild fills the list with new texture states, so a texture from before it no longer
    // matches the entry at its index, even if that index still exists.
    if (state->presented || image_index >= s.images.size() || s.images[image_index] != state) {
        device.report(ErrorFilter::Validation, "present: the texture was presented already or is stale");
        return;
    }
    // Set before the transition, so a second call is refused even when this one fails further
    // down.
    state->presented = true;
    VkSemaphore rendered = s.rendered[image_index];
    // Work that draws into the texture must be submitted before this, since the layout change is
    // ordered only after earlier submissions on the queue.
    auto moved = transition(device, state->image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                            VK_NULL_HANDLE, rendered);
    if (!moved) {
        device.report(moved.error().type, "present: " + moved.error().message);
        return;
    }
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &rendered;
    info.swapchainCount = 1;
    info.pSwapchains = &s.swapchain;
    info.pImageIndices = &image_index;
    VkResult result = vkQueuePresentKHR(device.core->queue, &info);
    // The rebuild is left to the next get_current_texture, which reads this flag before it
    // acquires.
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) s.needs_rebuild = true;
    (void)device.retire(false);
}

}  // namespace gpu
