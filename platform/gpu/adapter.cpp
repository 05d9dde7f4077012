/*
 * Turns an adapter and a descriptor into a logical Vulkan device. request_device compares the
 * wanted features and limits with the adapter's first, so an impossible request ends as a
 * Validation error before it makes any Vulkan call. It then builds the feature chain and extension
 * list, creates the device with a single queue, and fills a DeviceCore with the queue, allocator,
 * debug naming and optional shader cache. That core goes into a DeviceState together with the
 * features and limits that were asked for, and the returned Device holds this state.
 */
#include "gpu/adapter.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>

#include "gpu/detail.hpp"

namespace gpu {

namespace {

using detail::DeviceCore;
using detail::DeviceState;

// The first required limit the adapter cannot meet, if any.
std::optional<std::string> unmet_limit(const Limits& want, const Limits& have) {
// Expands to a test that returns from unmet_limit itself, so when several limits fail, the order
// of the list below decides which one is named. #field puts the member's name into the message.
#define GPU_MAXIMUM(field)                                                            \
    if (want.field > have.field)                                                      \
        return fmt::format("{} {} is above the adapter's {}", #field, want.field, have.field);
// For an alignment the smaller value is the stricter demand, so the comparison is reversed. If the
// adapter has 64, then 256 passes, 32 is too small, and 96 fails because 96 & 95 is 64 rather than
// 0.
#define GPU_ALIGNMENT(field)                                                          \
    if (want.field < have.field || (want.field & (want.field - 1)) != 0)              \
        return fmt::format("{} {} is not a power of two of at least {}", #field, want.field, have.field);
    GPU_MAXIMUM(max_texture_dimension_1d)
    GPU_MAXIMUM(max_texture_dimension_2d)
    GPU_MAXIMUM(max_texture_dimension_3d)
    GPU_MAXIMUM(max_texture_array_layers)
    GPU_MAXIMUM(max_bind_groups)
    GPU_MAXIMUM(max_bindings_per_bind_group)
    GPU_MAXIMUM(max_dynamic_uniform_buffers_per_pipeline_layout)
    GPU_MAXIMUM(max_dynamic_storage_buffers_per_pipeline_layout)
    GPU_MAXIMUM(max_sampled_textures_per_shader_stage)
    GPU_MAXIMUM(max_samplers_per_shader_stage)
    GPU_MAXIMUM(max_storage_buffers_per_shader_stage)
    GPU_MAXIMUM(max_uniform_buffers_per_shader_stage)
    GPU_MAXIMUM(max_uniform_buffer_binding_size)
    GPU_MAXIMUM(max_storage_buffer_binding_size)
    GPU_ALIGNMENT(min_uniform_buffer_offset_alignment)
    GPU_ALIGNMENT(min_storage_buffer_offset_alignment)
    GPU_MAXIMUM(max_vertex_buffers)
    GPU_MAXIMUM(max_buffer_size)
    GPU_MAXIMUM(max_vertex_attributes)
    GPU_MAXIMUM(max_vertex_buffer_array_stride)
    GPU_MAXIMUM(max_color_attachments)
    GPU_MAXIMUM(max_compute_workgroup_storage_size)
    GPU_MAXIMUM(max_compute_invocations_per_workgroup)
    GPU_MAXIMUM(max_compute_workgroup_size_x)
    GPU_MAXIMUM(max_compute_workgroup_size_y)
    GPU_MAXIMUM(max_compute_workgroup_size_z)
    GPU_MAXIMUM(max_compute_workgroups_per_dimension)
#undef GPU_MAXIMUM
#undef GPU_ALIGNMENT
    return std::nullopt;
}

bool has_device_extension(VkPhysicalDevice physical, const char* name) {
    std::uint32_t count = 0;
    // With a null list the call reports only the count, which sizes the vector for the second
    // call.
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> list(count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, list.data());
    for (const auto& e : list) {
        if (std::strcmp(e.extensionName, name) == 0) return true;
    }
    return false;
}

}  // namespace

// These getters dereference state_ directly, so they need an adapter built from a state, not a
// default-constructed one.
const AdapterInfo& Adapter::info() const { return state_->info; }
const Features& Adapter::features() const { return state_->features; }
const Limits& Adapter::limits() const { return state_->limits; }

Result<Device> Adapter::request_device(const DeviceDescriptor& descriptor) const {
    if (!state_) return fail(ErrorFilter::Validation, "request_device on an empty adapter");
    if (descriptor.required_features.texture_compression_bc && !state_->features.texture_compression_bc) {
        return fail(ErrorFilter::Validation, "the adapter does not offer texture-compression-bc");
    }
    if (auto unmet = unmet_limit(descriptor.required_limits, state_->limits)) {
        return fail(ErrorFilter::Validation, *unmet);
    }

    VkPhysicalDevice physical = state_->physical;
    VkPhysicalDeviceFeatures supported;
    vkGetPhysicalDeviceFeatures(physical, &supported);

    VkPhysicalDeviceVulkan13Features offered13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceFeatures2 offered{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    // Chaining offered13 lets one query fill both structures.
    offered.pNext = &offered13;
    vkGetPhysicalDeviceFeatures2(physical, &offered);

    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    // Both are requested outright: on a device without them vkCreateDevice fails, and the caller
    // gets the Internal error below.
    features13.dynamicRendering = VK_TRUE;
    features13.synchronization2 = VK_TRUE;
    // SPIR-V for Vulkan 1.3 may give workgroup sizes as constants (LocalSizeId).
    features13.maintenance4 = offered13.maintenance4;
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &features13;
    // Out-of-range vertex fetches and storage reads stay inside their buffers.
    features.features.robustBufferAccess = supported.robustBufferAccess;
    // This one follows the request, already checked against the adapter above. Its neighbours copy
    // what the hardware reports, because enabling an unsupported feature would make device
    // creation fail.
    features.features.textureCompressionBC = descriptor.required_features.texture_compression_bc;
    features.features.samplerAnisotropy = supported.samplerAnisotropy;
    features.features.depthBiasClamp = supported.depthBiasClamp;
    features.features.independentBlend = supported.independentBlend;

    float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue_info.queueFamilyIndex = state_->queue_family;
    queue_info.queueCount = 1;
    // The create structures store pointers only, so priority, the feature structures and the
    // extension list must stay alive until vkCreateDevice returns.
    queue_info.pQueuePriorities = &priority;

    std::vector<const char*> extensions;
    // Swapchains need the instance's surface extension; a headless one has none.
    const bool surfaces = state_->instance->xlib || state_->instance->wayland;
    // A missing swapchain extension is no error here; the device is then created without it.
    if (surfaces && has_device_extension(physical, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) {
        extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    }

    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    // Features travel through pNext, which Vulkan allows only while pEnabledFeatures is null, as
    // the initializer leaves it.
    info.pNext = &features;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue_info;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();

    auto core = std::make_shared<DeviceCore>();
    core->instance = state_->instance;
    core->physical = physical;
    core->queue_family = state_->queue_family;
    VkResult result = vkCreateDevice(physical, &info, nullptr, &core->device);
    if (result != VK_SUCCESS) {
        // Cleared before the return destroys core, so that no handle from the failed call is left
        // in it.
        core->device = VK_NULL_HANDLE;
        return fail(ErrorFilter::Internal, fmt::format("the Vulkan device could not be made (VkResult {})",
                                                       static_cast<int>(result)));
    }
    vkGetDeviceQueue(core->device, core->queue_family, 0, &core->queue);
    core->allocator = std::make_unique<detail::Allocator>(physical, core->device);
    // Looked up before core->name is called below, so the device's own label can already use it.
    if (state_->instance->debug_utils) {
        core->set_name = reinterpret_cast<PFN_vkSetDebugUtilsObjectNameEXT>(
            vkGetDeviceProcAddr(core->device, "vkSetDebugUtilsObjectNameEXT"));
    }
    core->name(VK_OBJECT_TYPE_DEVICE, reinterpret_cast<std::uint64_t>(core->device), descriptor.label);
    if (descriptor.shader_cache)
        core->shader_cache = std::make_unique<detail::ShaderCache>(*descriptor.shader_cache, physical, core->device);

    auto device = std::make_shared<DeviceState>();
    device->core = std::move(core);
    device->features = descriptor.required_features;
    // The state keeps the requested limits, not the adapter's: asking for 4 bind groups where 8
    // are offered records 4. max_anisotropy is taken from the adapter instead, as the descriptor's
    // limits are not consulted for it.
    device->limits = descriptor.required_limits;
    device->max_anisotropy = state_->max_anisotropy;
    // The initial handler prints the error and returns, so the program carries on. It captures
    // nothing and therefore does not keep the device state alive.
    device->uncaught = [](const Error& error) {
        std::fprintf(stderr, "uncaught GPU %s\n", error.text().c_str());
    };
    return Device(std::move(device));
}

}  // namespace gpu
