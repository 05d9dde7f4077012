#include "gpu/shader_module.hpp"

#include <fmt/format.h>
#include <spirv-tools/libspirv.h>

#include "gpu/detail.hpp"

namespace gpu {

namespace detail {

ShaderModuleState::~ShaderModuleState() {
    for (auto& entry : entries) {
        if (entry.module != VK_NULL_HANDLE) vkDestroyShaderModule(core->device, entry.module, nullptr);
    }
}

const ShaderEntryState* ShaderModuleState::find(const std::string& name, std::uint32_t stage) const {
    for (const auto& entry : entries) {
        if (entry.name == name && entry.stage == stage) return &entry;
    }
    return nullptr;
}

}  // namespace detail

namespace {

std::uint32_t execution_model(std::uint32_t stage) {
    switch (stage) {
    case ShaderStage::Vertex: return 0;
    case ShaderStage::Fragment: return 4;
    case ShaderStage::Compute: return 5;
    default: return ~0u;
    }
}

// The driver must never see a broken program, so SPIR-V is validated here
// with the rules of the Vulkan environment.
std::optional<std::string> validate_spirv(const std::vector<std::uint32_t>& words) {
    spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
    spv_diagnostic diagnostic = nullptr;
    spv_const_binary_t binary{words.data(), words.size()};
    spv_result_t result = spvValidate(context, &binary, &diagnostic);
    std::optional<std::string> error;
    if (result != SPV_SUCCESS) {
        error = diagnostic && diagnostic->error ? diagnostic->error : "the SPIR-V is not valid";
    }
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(context);
    return error;
}

std::optional<std::string> entry_rule(const ShaderEntryPoint& entry, const detail::SpirvInfo& info) {
    std::uint32_t model = execution_model(entry.stage);
    if (model == ~0u) return "the stage must be one of vertex, fragment or compute";
    for (const auto& found : info.entry_points) {
        if (found.name == entry.spirv_name && found.execution_model == model) return std::nullopt;
    }
    return fmt::format("the SPIR-V has no entry point {} of that stage", detail::quoted(entry.spirv_name));
}

}  // namespace

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const {
    auto state = std::make_shared<detail::ShaderModuleState>();
    state->core = state_->core;
    state->label = descriptor.label;
    auto refuse = [&](const std::string& name, const std::string& rule) {
        state_->report(ErrorFilter::Validation, fmt::format("create_shader_module {}, entry point {}: {}",
                                                            detail::quoted(descriptor.label),
                                                            detail::quoted(name), rule));
        return ShaderModule(state);
    };
    if (descriptor.entry_points.empty()) return refuse("", "the module has no entry points");
    for (const auto& entry : descriptor.entry_points) {
        if (state->find(entry.name, entry.stage)) return refuse(entry.name, "the name is given twice");
        auto info = detail::reflect_spirv(entry.spirv);
        if (!info) return refuse(entry.name, info.error().message);
        if (auto rule = entry_rule(entry, *info)) return refuse(entry.name, *rule);
        if (auto invalid = validate_spirv(entry.spirv)) return refuse(entry.name, *invalid);

        detail::ShaderEntryState made{entry.name, entry.stage, entry.spirv_name, VK_NULL_HANDLE, std::move(*info)};
        VkShaderModuleCreateInfo create{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        create.codeSize = entry.spirv.size() * sizeof(std::uint32_t);
        create.pCode = entry.spirv.data();
        if (vkCreateShaderModule(state_->core->device, &create, nullptr, &made.module) != VK_SUCCESS) {
            state_->report(ErrorFilter::Internal, fmt::format("create_shader_module {}: the driver refused {}",
                                                              detail::quoted(descriptor.label), entry.name));
            return ShaderModule(state);
        }
        state_->core->name(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<std::uint64_t>(made.module),
                           descriptor.label);
        state->entries.push_back(std::move(made));
    }
    state->valid = true;
    return ShaderModule(std::move(state));
}

bool ShaderModule::is_valid() const { return state_ && state_->valid; }

}  // namespace gpu
