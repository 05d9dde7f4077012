// Kept shader and pipeline cache files: the input is a key (split's first
// part) and a file, read as a kept SPIR-V file for that key and as a
// pipeline file for one made-up device.
#include "fuzz/input.hpp"
#include "gpu/shader_cache.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [key, file] = zvk_fuzz::split({data, size});
    if (auto words = gpu::detail::read_spirv_file(file, zvk_fuzz::text_of(key))) {
        if (words->empty() || words->size() * 4 > file.size()) __builtin_trap();
    }
    VkPhysicalDeviceProperties device{};
    device.vendorID = 0x1234;
    device.deviceID = 0x42;
    for (std::uint8_t i = 0; i < VK_UUID_SIZE; ++i) device.pipelineCacheUUID[i] = i;
    if (auto kept = gpu::detail::read_pipeline_file(file, device)) {
        if (kept->size() < 32 || kept->size() > file.size()) __builtin_trap();
    }
    return 0;
}
