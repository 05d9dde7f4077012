/*
 * Helpers for tests that run on a real Vulkan device without a window. They open an instance,
 * adapter and device while collecting validation messages, compile GLSL into shader modules, and
 * read textures and buffers back into plain byte vectors. Both readbacks take the same path: copy
 * into a mappable buffer, submit, wait for the GPU, copy the bytes out and unmap.
 */
#include "gpu/test_support.hpp"

#include <dlfcn.h>
#include <shaderc/shaderc.hpp>

#include <cstring>
#include <optional>
#include <span>

namespace gpu::testing {

// Any stage other than vertex or fragment is compiled as compute. The source must define `main`;
// on failure the compiler's message is returned.
tl::expected<std::vector<std::uint32_t>, std::string> compile_glsl(const std::string& source, std::uint32_t stage) {
    shaderc_shader_kind kind = stage == ShaderStage::Vertex     ? shaderc_vertex_shader
                               : stage == ShaderStage::Fragment ? shaderc_fragment_shader
                                                                : shaderc_compute_shader;
    shaderc::Compiler compiler;
    shaderc::CompileOptions options;
    options.SetTargetEnvironment(shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
    auto result = compiler.CompileGlslToSpv(source, kind, "test.glsl", "main", options);
    if (result.GetCompilationStatus() != shaderc_compilation_status_success) {
        return tl::unexpected(result.GetErrorMessage());
    }
    return std::vector<std::uint32_t>(result.cbegin(), result.cend());
}

ShaderModule glsl_module(const Device& device, const std::string& label, const std::string& vertex,
                         const std::string& fragment) {
    ShaderModuleDescriptor descriptor{label, {}};
    auto vs = compile_glsl(vertex, ShaderStage::Vertex);
    auto fs = compile_glsl(fragment, ShaderStage::Fragment);
    // The module's entry points are called vs_main and fs_main although both GLSL sources define
    // `main`, so pipelines must use these names.
    if (vs) descriptor.entry_points.push_back({"vs_main", ShaderStage::Vertex, *vs});
    if (fs) descriptor.entry_points.push_back({"fs_main", ShaderStage::Fragment, *fs});
    return device.create_shader_module(descriptor);
}

// The Vulkan loader unloads the driver and the validation layer when the
// last instance goes; allocations they never free then show up in leak
// reports without a module to name them by. Pinning both keeps their names,
// so the tests' leak suppressions can match them.
void pin_vulkan_modules() {
    // The static initialiser runs once per process, however often this is called. A library that
    // is not installed just makes dlopen return null, which is ignored.
    static const bool pinned = [] {
        for (const char* name : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"}) {
            dlopen(name, RTLD_NOW | RTLD_NODELETE);
        }
        return true;
    }();
    (void)pinned;
}

// Opens everything a test needs and stops at the first step that fails, returning its text.
tl::expected<Headless, std::string> open_headless(bool validation) {
    pin_vulkan_modules();
    Headless gpu;
    InstanceDescriptor descriptor;
    if (validation) descriptor.flags = InstanceFlag::Validation | InstanceFlag::Debug;
    // Captures the message list's own pointer rather than `gpu`, because `gpu` is a local that is
    // returned to the caller while the callback lives on.
    descriptor.on_validation_message = [messages = gpu.messages](const std::string& message) {
        messages->push_back(message);
    };
    auto instance = Instance::create(descriptor);
    if (!instance) return tl::unexpected(instance.error().text());
    gpu.instance = *instance;
    auto adapter = gpu.instance.request_adapter({PowerPreference::HighPerformance});
    if (!adapter) return tl::unexpected(adapter.error().text());
    gpu.adapter = *adapter;
    // Starts from the baseline limits and takes from the adapter only block compression and the
    // largest 2D texture size, so tests otherwise run against the same limits on any machine.
    DeviceDescriptor wanted{"test", {}, Limits::baseline()};
    wanted.required_features.texture_compression_bc = gpu.adapter.features().texture_compression_bc;
    wanted.required_limits.max_texture_dimension_2d = gpu.adapter.limits().max_texture_dimension_2d;
    auto device = gpu.adapter.request_device(wanted);
    if (!device) return tl::unexpected(device.error().text());
    gpu.device = *device;
    gpu.queue = gpu.device.queue();
    return gpu;
}

namespace {

// Maps a whole MAP_READ buffer and waits for the GPU; the caller unmaps.
tl::expected<std::span<std::uint8_t>, std::string> map_for_reading(const Device& device, Buffer& buffer) {
    std::optional<std::string> map_error;
    buffer.map_async(MapMode::Read, 0, whole_size, [&](Result<void> done) {
        if (!done) map_error = done.error().text();
    });
    // The callback writes to a local by reference, so it has to run before this function returns;
    // the waiting poll is there for that.
    if (auto polled = device.poll(PollType::Wait); !polled) return tl::unexpected(polled.error().text());
    if (map_error) return tl::unexpected(*map_error);
    auto range = buffer.get_mapped_range();
    if (!range) return tl::unexpected(range.error().text());
    // The span views the mapped memory, so callers copy it before they unmap.
    return *range;
}

}  // namespace

// Reads mip level 0 as tightly packed rows. The row length is width times block size, which fits
// formats whose block is a single texel.
tl::expected<std::vector<std::uint8_t>, std::string> read_texture(const Device& device, Queue& queue,
                                                                  const Texture& texture) {
    std::uint32_t texel = format_info(texture.format()).block_bytes;
    std::uint32_t row = texture.width() * texel;
    // Rounds the row up to a multiple of 256, the alignment for buffer copies: 3 texels of 4 bytes
    // make 12, padded to 256, and 65 make 260, padded to 512.
    std::uint32_t padded = (row + 255) / 256 * 256;
    std::uint32_t height = texture.height();
    Buffer buffer = device.create_buffer({"readback", std::uint64_t{padded} * height,
                                          BufferUsage::MapRead | BufferUsage::CopyDst, false});
    CommandEncoder encoder = device.create_command_encoder("readback");
    encoder.copy_texture_to_buffer({texture, 0, {}, TextureAspect::All}, {buffer, {0, padded, height}},
                                   {texture.width(), height, 1});
    queue.submit(encoder.finish());
    auto range = map_for_reading(device, buffer);
    if (!range) return tl::unexpected(range.error());
    std::vector<std::uint8_t> bytes(std::size_t{row} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Drops the padding: for rows of 12 bytes, row 1 is read at offset 256 and written at 12.
        std::memcpy(bytes.data() + std::size_t{y} * row, range->data() + std::size_t{y} * padded, row);
    }
    buffer.unmap();
    return bytes;
}

// The copy goes through a second buffer, so the source needs CopySrc usage but need not be
// mappable. Writes queued before the call are part of what is read.
tl::expected<std::vector<std::uint8_t>, std::string> read_buffer(const Device& device, Queue& queue,
                                                                 const Buffer& buffer) {
    Buffer readback = device.create_buffer({"readback", buffer.size(), BufferUsage::MapRead | BufferUsage::CopyDst, false});
    CommandEncoder encoder = device.create_command_encoder("readback");
    encoder.copy_buffer_to_buffer(buffer, 0, readback, 0, buffer.size());
    queue.submit(encoder.finish());
    auto range = map_for_reading(device, readback);
    if (!range) return tl::unexpected(range.error());
    std::vector<std::uint8_t> bytes(range->begin(), range->end());
    readback.unmap();
    return bytes;
}

}  // namespace gpu::testing
