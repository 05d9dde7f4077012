/*
 * Creates the Vulkan instance and picks the physical device to use. with_env() may first override
 * the descriptor from environment variables; Instance::create() then enables the extensions and
 * layers that are both wanted and present, and request_adapter() ranks the devices that meet the
 * layer's needs. The InstanceState made by create() is shared with each adapter, so the VkInstance
 * outlives them. The debug messenger holds a plain pointer to that state, which its destructor
 * respects by destroying messenger and instance while the state still exists.
 */
#include "gpu/instance.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "gpu/detail.hpp"

namespace gpu {

namespace detail {

// The messenger belongs to the instance and has to go first. Its destroy function comes from an
// extension, so it is looked up at run time instead of being linked.
InstanceState::~InstanceState() {
    if (messenger != VK_NULL_HANDLE) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy) destroy(instance, messenger, nullptr);
    }
    // Messages can still arrive during this call through the create info chained in
    // Instance::create; the state's members are alive until this body ends. The handle is null if
    // creation failed.
    if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
}

}  // namespace detail

namespace {

using detail::AdapterState;
using detail::InstanceState;

// Vulkan calls this from inside whatever API call caused the message, on that call's thread.
// Warnings and errors both raise the counter, whether or not a handler is set. A handler replaces
// the output on standard error.
VKAPI_ATTR VkBool32 VKAPI_CALL on_debug_message(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                VkDebugUtilsMessageTypeFlagsEXT,
                                                const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                void* user) {
    auto* state = static_cast<InstanceState*>(user);
    state->validation_messages.fetch_add(1);
    std::string message = data && data->pMessage ? data->pMessage : "(no message)";
    if (state->on_validation_message) {
        state->on_validation_message(message);
    } else {
        std::fprintf(stderr, "GPU validation: %s\n", message.c_str());
    }
    // VK_FALSE lets the Vulkan call that caused the message carry on; VK_TRUE would ask for it to
    // be aborted.
    return VK_FALSE;
}

// Words must match exactly, in lower case and without spaces. An unknown word gives no bit, so it
// has no effect when combined with others.
std::uint32_t backend_bit(std::string_view word) {
    if (word == "vulkan") return Backend::Vulkan;
    if (word == "metal") return Backend::Metal;
    if (word == "dx12") return Backend::Dx12;
    if (word == "gl") return Backend::Gl;
    if (word == "webgpu") return Backend::BrowserWebGpu;
    return 0;
}

bool has_extension(const std::vector<VkExtensionProperties>& list, const char* name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// A lower rank is better. LowPower swaps only the first two places: a discrete GPU ranks 1 and an
// integrated one 0, otherwise the reverse. Virtual, other and CPU devices keep their places behind
// them.
int type_rank(DeviceType type, PowerPreference preference) {
    switch (type) {
    case DeviceType::DiscreteGpu: return preference == PowerPreference::LowPower ? 1 : 0;
    case DeviceType::IntegratedGpu: return preference == PowerPreference::LowPower ? 0 : 1;
    case DeviceType::VirtualGpu: return 2;
    case DeviceType::Other: return 3;
    case DeviceType::Cpu: return 4;
    }
    return 5;
}

// The default also catches device types that the enumeration does not name, so an unfamiliar
// driver value becomes Other.
DeviceType device_type(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return DeviceType::IntegratedGpu;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return DeviceType::DiscreteGpu;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return DeviceType::VirtualGpu;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return DeviceType::Cpu;
    default: return DeviceType::Other;
    }
}

// What the adapter can do, in WebGPU's terms, capped where the layer's own
// tables stop.
Limits adapter_limits(const VkPhysicalDeviceLimits& vk, VkDeviceSize max_buffer) {
    Limits l;
    l.max_texture_dimension_1d = vk.maxImageDimension1D;
    l.max_texture_dimension_2d = vk.maxImageDimension2D;
    l.max_texture_dimension_3d = vk.maxImageDimension3D;
    l.max_texture_array_layers = vk.maxImageArrayLayers;
    // The caps work downwards only: a device with 32 descriptor sets is reported as 8, one with 4
    // stays at 4.
    l.max_bind_groups = std::min(vk.maxBoundDescriptorSets, 8u);
    // A fixed number, not taken from the device.
    l.max_bindings_per_bind_group = 1000;
    l.max_dynamic_uniform_buffers_per_pipeline_layout = vk.maxDescriptorSetUniformBuffersDynamic;
    l.max_dynamic_storage_buffers_per_pipeline_layout = vk.maxDescriptorSetStorageBuffersDynamic;
    l.max_sampled_textures_per_shader_stage = vk.maxPerStageDescriptorSampledImages;
    l.max_samplers_per_shader_stage = vk.maxPerStageDescriptorSamplers;
    l.max_storage_buffers_per_shader_stage = vk.maxPerStageDescriptorStorageBuffers;
    l.max_uniform_buffers_per_shader_stage = vk.maxPerStageDescriptorUniformBuffers;
    l.max_uniform_buffer_binding_size = vk.maxUniformBufferRange;
    l.max_storage_buffer_binding_size = vk.maxStorageBufferRange;
    // An alignment is a minimum, so the stricter value is the larger one: a device that reports 16
    // gives 32, one that reports 256 keeps 256. Vulkan alignments are powers of two, so an offset
    // that fits the result also fits the device.
    l.min_uniform_buffer_offset_alignment =
        std::max<std::uint32_t>(static_cast<std::uint32_t>(vk.minUniformBufferOffsetAlignment), 32);
    l.min_storage_buffer_offset_alignment =
        std::max<std::uint32_t>(static_cast<std::uint32_t>(vk.minStorageBufferOffsetAlignment), 32);
    l.max_vertex_buffers = std::min(vk.maxVertexInputBindings, 16u);
    l.max_buffer_size = max_buffer;
    l.max_vertex_attributes = std::min(vk.maxVertexInputAttributes, 32u);
    l.max_vertex_buffer_array_stride = vk.maxVertexInputBindingStride;
    l.max_color_attachments = std::min(vk.maxColorAttachments, 8u);
    l.max_compute_workgroup_storage_size = vk.maxComputeSharedMemorySize;
    l.max_compute_invocations_per_workgroup = vk.maxComputeWorkGroupInvocations;
    l.max_compute_workgroup_size_x = vk.maxComputeWorkGroupSize[0];
    l.max_compute_workgroup_size_y = vk.maxComputeWorkGroupSize[1];
    l.max_compute_workgroup_size_z = vk.maxComputeWorkGroupSize[2];
    // One number has to hold for all three axes, so the smallest is taken: counts of 65535, 65535
    // and 1024 would give 1024.
    l.max_compute_workgroups_per_dimension =
        std::min({vk.maxComputeWorkGroupCount[0], vk.maxComputeWorkGroupCount[1],
                  vk.maxComputeWorkGroupCount[2]});
    return l;
}

}  // namespace

// Works on its own copy and returns it, so the caller's descriptor is untouched. Variables that
// are unset or empty change nothing.
InstanceDescriptor with_env(InstanceDescriptor descriptor) {
    if (const char* list = std::getenv("GPU_BACKEND"); list && *list) {
        std::uint32_t backends = 0;
        std::string_view rest = list;
        // For "vulkan,gl" the first round takes "vulkan" and leaves "gl"; the second finds no
        // comma, so substr takes the rest and the loop ends. A trailing comma is harmless, as it
        // leaves nothing to read.
        while (!rest.empty()) {
            std::size_t comma = rest.find(',');
            std::string_view word = rest.substr(0, comma);
            backends |= backend_bit(word);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        }
        // Replaces the descriptor's set and does not add to it. A list without any known word
        // gives 0, which Instance::create refuses.
        descriptor.backends = backends;
    }
    if (const char* validation = std::getenv("GPU_VALIDATION"); validation && *validation) {
        constexpr std::uint32_t both = InstanceFlag::Validation | InstanceFlag::Debug;
        // Only the exact text "0" turns the flags off; any other non-empty text, even "off", turns
        // both on.
        if (std::string_view(validation) == "0") {
            descriptor.flags &= ~both;
        } else {
            descriptor.flags |= both;
        }
    }
    return descriptor;
}

// Every extension is checked against the available list before it is requested, because
// vkCreateInstance fails outright on one it does not know. The state records what was really
// enabled, which can be less than the descriptor asked for.
Result<Instance> Instance::create(const InstanceDescriptor& descriptor) {
    if ((descriptor.backends & Backend::Vulkan) == 0) {
        return fail(ErrorFilter::Internal,
                    fmt::format("no back-end of the set {:#x} is available (only Vulkan is built here)",
                                descriptor.backends));
    }
    auto state = std::make_shared<InstanceState>();
    state->on_validation_message = descriptor.on_validation_message;

    // The usual Vulkan pattern of two calls: the first gives the count, the second fills an array
    // of that size.
    std::uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());
    std::vector<const char*> extensions;
    // The platform surface extensions depend on VK_KHR_surface, so without it neither is tried and
    // both flags stay as they were.
    bool surfaces = (descriptor.xlib_surfaces || descriptor.wayland_surfaces) &&
                    has_extension(available, VK_KHR_SURFACE_EXTENSION_NAME);
    if (surfaces) {
        extensions.push_back(VK_KHR_SURFACE_EXTENSION_NAME);
        state->xlib = descriptor.xlib_surfaces && has_extension(available, "VK_KHR_xlib_surface");
        state->wayland = descriptor.wayland_surfaces && has_extension(available, "VK_KHR_wayland_surface");
        if (state->xlib) extensions.push_back("VK_KHR_xlib_surface");
        if (state->wayland) extensions.push_back("VK_KHR_wayland_surface");
    }
    // Either flag is enough for debug messages, but only Validation loads the layer further down.
    bool want_debug = (descriptor.flags & (InstanceFlag::Debug | InstanceFlag::Validation)) != 0;
    state->debug_utils = want_debug && has_extension(available, VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (state->debug_utils) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);

    std::vector<const char*> layers;
    // If the layer is not installed, the instance is made without it and no error is given.
    if (descriptor.flags & InstanceFlag::Validation) {
        vkEnumerateInstanceLayerProperties(&count, nullptr);
        std::vector<VkLayerProperties> layer_list(count);
        vkEnumerateInstanceLayerProperties(&count, layer_list.data());
        for (const auto& layer : layer_list) {
            if (std::strcmp(layer.layerName, "VK_LAYER_KHRONOS_validation") == 0) {
                layers.push_back("VK_LAYER_KHRONOS_validation");
            }
        }
    }

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "gpu";
    // The same version that request_adapter demands of each device.
    app.apiVersion = VK_API_VERSION_1_3;

    VkDebugUtilsMessengerCreateInfoEXT messenger{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                            VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messenger.pfnUserCallback = on_debug_message;
    // A plain pointer that Vulkan keeps. It stays valid because the state lives on the heap and is
    // not moved when the shared pointer is handed to the Instance.
    messenger.pUserData = state.get();

    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    info.enabledLayerCount = static_cast<std::uint32_t>(layers.size());
    info.ppEnabledLayerNames = layers.data();
    // A messenger object exists only between the creation and destruction of the instance.
    // Chaining its create info here also catches messages from vkCreateInstance and
    // vkDestroyInstance themselves.
    if (state->debug_utils) info.pNext = &messenger;

    VkResult result = vkCreateInstance(&info, nullptr, &state->instance);
    if (result != VK_SUCCESS) {
        // Keeps the destructor, which runs on this return, from destroying an instance that was
        // never made.
        state->instance = VK_NULL_HANDLE;
        return fail(ErrorFilter::Internal,
                    fmt::format("the Vulkan instance could not be made (VkResult {})",
                                static_cast<int>(result)));
    }
    if (state->debug_utils) {
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(state->instance, "vkCreateDebugUtilsMessengerEXT"));
        // If the function is not found, the instance still works; only the messages between
        // creation and destruction are missing.
        if (create) create(state->instance, &messenger, nullptr, &state->messenger);
    }
    return Instance(std::move(state));
}

std::uint64_t Instance::validation_message_count() const {
    return state_ ? state_->validation_messages.load() : 0;
}

// Goes through the physical devices once, drops those that lack Vulkan 1.3 or a suitable queue
// family, and keeps the best rank seen so far. The reasons for dropped devices are collected for
// the error message in case none remains.
Result<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
    if (!state_) return fail(ErrorFilter::Validation, "request_adapter on an empty instance");
    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(state_->instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(state_->instance, &count, devices.data());

    // Stays null when no surface is given or the given one is empty; the test for presentation is
    // then left out.
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (options.compatible_surface && options.compatible_surface->state()) {
        surface = options.compatible_surface->state()->surface;
    }

    std::shared_ptr<AdapterState> best;
    int best_rank = 0;
    std::vector<std::string> skipped;
    for (VkPhysicalDevice physical : devices) {
        VkPhysicalDeviceVulkan12Properties props12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES};
        VkPhysicalDeviceVulkan13Properties props13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_PROPERTIES};
        // The structures form a chain, so the single query below fills the core, 1.2 and 1.3
        // properties together.
        props12.pNext = &props13;
        VkPhysicalDeviceProperties2 props{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        props.pNext = &props12;
        vkGetPhysicalDeviceProperties2(physical, &props);
        const auto& p = props.properties;
        if (p.apiVersion < VK_API_VERSION_1_3) {
            skipped.push_back(fmt::format("{} lacks Vulkan 1.3", p.deviceName));
            continue;
        }
        std::uint32_t family_count = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, nullptr);
        std::vector<VkQueueFamilyProperties> families(family_count);
        vkGetPhysicalDeviceQueueFamilyProperties(physical, &family_count, families.data());
        std::optional<std::uint32_t> family;
        // The device submits everything to one queue, so one family must offer graphics, compute
        // and, if a surface is given, presentation to it. The first that does is taken. A family
        // with compute alone fails the mask test, since both bits are required.
        for (std::uint32_t i = 0; i < family_count; ++i) {
            constexpr VkQueueFlags need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
            if ((families[i].queueFlags & need) != need) continue;
            if (surface != VK_NULL_HANDLE) {
                VkBool32 supported = VK_FALSE;
                vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, surface, &supported);
                if (!supported) continue;
            }
            family = i;
            break;
        }
        if (!family) {
            skipped.push_back(fmt::format("{} has no queue for drawing{}", p.deviceName,
                                          surface ? " to this surface" : ""));
            continue;
        }
        auto adapter = std::make_shared<AdapterState>();
        // Sharing the state keeps the VkInstance alive for as long as the adapter exists, even if
        // the Instance is dropped.
        adapter->instance = state_;
        adapter->physical = physical;
        adapter->queue_family = *family;
        adapter->info.name = p.deviceName;
        adapter->info.vendor = p.vendorID;
        adapter->info.device = p.deviceID;
        adapter->info.device_type = device_type(p.deviceType);
        adapter->info.driver = props12.driverName;
        adapter->info.driver_info = props12.driverInfo;
        VkPhysicalDeviceFeatures features;
        vkGetPhysicalDeviceFeatures(physical, &features);
        adapter->features.texture_compression_bc = features.textureCompressionBC == VK_TRUE;
        adapter->limits = adapter_limits(p.limits, props13.maxBufferSize);
        // A value of 1.0 means no anisotropic filtering, which is all that can be used without the
        // feature.
        adapter->max_anisotropy = features.samplerAnisotropy ? p.limits.maxSamplerAnisotropy : 1.0f;

        bool software = adapter->info.device_type == DeviceType::Cpu;
        // The fallback option accepts only devices that report themselves as a CPU, whatever the
        // power preference.
        if (options.force_fallback_adapter && !software) continue;
        int rank = type_rank(adapter->info.device_type, options.power_preference);
        // The strict comparison keeps the earlier device on a tie. An integrated GPU of rank 1
        // followed by two discrete ones of rank 0 gives the first discrete one.
        if (!best || rank < best_rank) {
            best = std::move(adapter);
            best_rank = rank;
        }
    }
    if (!best) {
        // Joins the reasons with semicolons, so the message names each skipped device and what it
        // lacked.
        std::string why = skipped.empty() ? "no Vulkan device was found" : skipped.front();
        for (std::size_t i = 1; i < skipped.size(); ++i) why += "; " + skipped[i];
        return fail(ErrorFilter::Internal, why);
    }
    return Adapter(std::move(best));
}

}  // namespace gpu
