#pragma once
// Shader modules. A module holds named entry points, each given as SPIR-V
// words (one SPIR-V program may serve several entry points under different
// names). The WGSL front end builds these descriptors from WGSL text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/types.hpp"

namespace gpu {

namespace detail {
struct ShaderModuleState;
}

struct ShaderEntryPoint {
    std::string name;                  // what pipelines ask for ("vs_main")
    std::uint32_t stage = 0;           // one ShaderStage bit
    std::vector<std::uint32_t> spirv{};  // a whole SPIR-V module
    std::string spirv_name = "main";   // the entry point's name inside the SPIR-V
};

struct ShaderModuleDescriptor {
    std::string label{};
    std::vector<ShaderEntryPoint> entry_points{};
};

class ShaderModule {
public:
    ShaderModule() = default;
    bool is_valid() const;

    explicit ShaderModule(std::shared_ptr<detail::ShaderModuleState> state)
        : state_(std::move(state)) {}
    const std::shared_ptr<detail::ShaderModuleState>& state() const { return state_; }

private:
    std::shared_ptr<detail::ShaderModuleState> state_{};
};

}  // namespace gpu
