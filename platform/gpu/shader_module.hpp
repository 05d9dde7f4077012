#pragma once
// Shader modules. A module is either WGSL text, checked when the module is
// made and compiled entry point by entry point as pipelines ask for them, or
// named entry points given as SPIR-V words (one SPIR-V program may serve
// several entry points under different names).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/types.hpp"
#include "wgsl/messages.hpp"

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
    std::vector<ShaderEntryPoint> entry_points{};  // SPIR-V; empty when `code` is given
    std::optional<std::string> code{};             // WGSL text
};

// WebGPU's GPUCompilationInfo: places count UTF-16 code units of the WGSL.
using CompilationMessageType = wgsl::MessageType;
using CompilationMessage = wgsl::CompilationMessage;

struct CompilationInfo {
    std::vector<CompilationMessage> messages{};
};

class ShaderModule {
public:
    ShaderModule() = default;
    bool is_valid() const;
    // What making the module found; empty for a module made without faults.
    CompilationInfo compilation_info() const;

    explicit ShaderModule(std::shared_ptr<detail::ShaderModuleState> state)
        : state_(std::move(state)) {}
    const std::shared_ptr<detail::ShaderModuleState>& state() const { return state_; }

private:
    std::shared_ptr<detail::ShaderModuleState> state_{};
};

}  // namespace gpu
