#pragma once
// Helpers for the layer's tests and benchmarks: GLSL compiled to SPIR-V with
// shaderc, a headless device with the validation layer on, and read-back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/gpu.hpp"

namespace gpu::testing {

// SPIR-V of one GLSL 4.50 stage (entry "main"), or the compiler's message.
tl::expected<std::vector<std::uint32_t>, std::string> compile_glsl(const std::string& source, std::uint32_t stage);

// A module with "vs_main" and "fs_main" from two GLSL stages.
ShaderModule glsl_module(const Device& device, const std::string& label, const std::string& vertex,
                         const std::string& fragment);

// Keeps the Vulkan driver and validation layer loaded for the whole test
// program, so that leak reports can name (and suppress) their allocations.
void pin_vulkan_modules();

// A headless device on the best adapter, the validation layer on; every
// validation message is kept in `messages`.
struct Headless {
    std::shared_ptr<std::vector<std::string>> messages = std::make_shared<std::vector<std::string>>();
    Instance instance;
    Adapter adapter;
    Device device;
    Queue queue;
};

tl::expected<Headless, std::string> open_headless(bool validation = true);

// The bytes of mip level 0, row after row, each row exactly width x texel
// bytes (the 256-byte padding of the copy dropped).
tl::expected<std::vector<std::uint8_t>, std::string> read_texture(const Device& device, Queue& queue,
                                                                  const Texture& texture);

// The whole buffer, after every earlier write and submission; it needs
// COPY_SRC and a size that is a multiple of 4, as any copy does.
tl::expected<std::vector<std::uint8_t>, std::string> read_buffer(const Device& device, Queue& queue,
                                                                 const Buffer& buffer);

}  // namespace gpu::testing
