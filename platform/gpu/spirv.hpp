#pragma once
// What the layer needs to know of a SPIR-V program: its entry points and the
// resources it declares, to check them against pipeline layouts before the
// driver sees them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gpu/result.hpp"

namespace gpu::detail {

enum class SpirvResource { UniformBuffer, StorageBuffer, Sampler, Texture, StorageTexture, Other };

struct SpirvBinding {
    std::uint32_t set = 0;
    std::uint32_t binding = 0;
    SpirvResource kind = SpirvResource::Other;
    bool arrayed = false;  // texture arrays
    bool cube = false;
};

struct SpirvEntry {
    std::string name;
    std::uint32_t execution_model = 0;  // 0 vertex, 4 fragment, 5 compute
};

struct SpirvInfo {
    std::vector<SpirvEntry> entry_points;
    std::vector<SpirvBinding> bindings;
    std::vector<std::uint32_t> input_locations;  // user inputs, not built-ins
};

// Fails on words that are not a well-formed SPIR-V program.
Result<SpirvInfo> reflect_spirv(std::span<const std::uint32_t> words);

}  // namespace gpu::detail
