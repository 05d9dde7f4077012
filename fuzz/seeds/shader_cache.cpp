/*
 * Builds the cache seeds with the cache's own key and file functions, so they follow its format.
 * join then puts the key first, with its length, and the file after it.
 */
#include <cstring>

#include "fuzz/seeds/seeds.hpp"
#include "gpu/gpu.hpp"
#include "gpu/shader_cache.hpp"
#include "wgsl/wgsl.hpp"

namespace zvk_fuzz {

// A key and its kept SPIR-V file; a key and a pipeline file of the device
// the target checks against.
std::vector<Seed> seeds_shader_cache() {
    const std::string text = "@fragment fn fs_main() -> @location(0) vec4<f32> { return vec4<f32>(1.0); }\n";
    const std::string key = gpu::detail::spirv_key(text, "fs_main", gpu::ShaderStage::Fragment);
    // A bare five-word SPIR-V header is used when the compile fails or yields nothing, so the seed
    // is still made.
    std::vector<std::uint32_t> words{0x07230203, 0x00010300, 0, 1, 0};
    if (auto compiled = wgsl::compile_all(text); compiled && !compiled->empty()) words = compiled->front().spirv;
    const auto spirv = gpu::detail::spirv_file_bytes(key, words);

    std::vector<std::uint8_t> data(48, 0x5A);
    // The first word, 32, equals these 16 bytes plus the 16 counted up below; the last 16 of the
    // 48 keep 0x5A.
    const std::uint32_t header[] = {32, 1, 0x1234, 0x42};
    std::memcpy(data.data(), header, sizeof header);
    for (std::uint8_t i = 0; i < 16; ++i) data[16 + i] = i;
    const auto pipelines = gpu::detail::pipeline_file_bytes(data);

    const std::vector<std::uint8_t> key_bytes(key.begin(), key.end());
    std::vector<Seed> out;
    out.push_back(seed("spirv", join(key_bytes, spirv)));
    // The key is empty here, so the seed starts with four zero bytes of length.
    out.push_back(seed("pipelines", join({}, pipelines)));
    return out;
}

}  // namespace zvk_fuzz
