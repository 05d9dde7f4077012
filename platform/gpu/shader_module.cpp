/*
 * Turns WGSL text or ready SPIR-V words into the driver's shader modules and refuses bad input
 * before the driver sees it. For WGSL, Device::create_shader_module only loads the text;
 * ShaderModuleState::entry makes each entry point when it is first asked for, from the disk cache
 * if there is one and otherwise by compiling. SPIR-V entry points are all made at once. Both ways
 * pass through make_entry, which reflects, checks and validates the words before it creates the
 * driver's module. The results gather in the state's `entries`, whose driver modules are destroyed
 * with the state.
 */
#include "gpu/shader_module.hpp"

#include <fmt/format.h>
#include <spirv-tools/libspirv.h>
#include <tl/expected.hpp>

#include "gpu/detail.hpp"
#include "wgsl/wgsl.hpp"

namespace gpu {

namespace {

// Gives SPIR-V's own numbers, so that they compare directly with what reflect_spirv found. The
// stage must be exactly one bit: two bits together match no case and give ~0u, which entry_rule
// turns into a refusal.
std::uint32_t execution_model(std::uint32_t stage) {
    switch (stage) {
    case ShaderStage::Vertex: return 0;
    case ShaderStage::Fragment: return 4;
    case ShaderStage::Compute: return 5;
    default: return ~0u;
    }
}

std::uint32_t stage_bit(wgsl::Stage stage) {
    switch (stage) {
    case wgsl::Stage::Vertex: return ShaderStage::Vertex;
    case wgsl::Stage::Fragment: return ShaderStage::Fragment;
    case wgsl::Stage::Compute: return ShaderStage::Compute;
    case wgsl::Stage::None: break;
    }
    return 0;
}

// The driver must never see a broken program, so SPIR-V is validated here
// with the rules of the Vulkan environment.
std::optional<std::string> validate_spirv(const std::vector<std::uint32_t>& words) {
    spv_context context = spvContextCreate(SPV_ENV_VULKAN_1_3);
    spv_diagnostic diagnostic = nullptr;
    // Only points at the caller's words, which must outlive the validation.
    spv_const_binary_t binary{words.data(), words.size()};
    spv_result_t result = spvValidate(context, &binary, &diagnostic);
    std::optional<std::string> error;
    if (result != SPV_SUCCESS) {
        // The message belongs to the diagnostic, so it is copied into `error` before the
        // diagnostic is destroyed below.
        error = diagnostic && diagnostic->error ? diagnostic->error : "the SPIR-V is not valid";
    }
    spvDiagnosticDestroy(diagnostic);
    spvContextDestroy(context);
    return error;
}

// Returns nothing when the entry is accepted, and otherwise the rule it breaks. Name and stage
// must match in the same entry point, since a SPIR-V module may use one name for several stages.
std::optional<std::string> entry_rule(const ShaderEntryPoint& entry, const detail::SpirvInfo& info) {
    std::uint32_t model = execution_model(entry.stage);
    if (model == ~0u) return "the stage must be one of vertex, fragment or compute";
    for (const auto& found : info.entry_points) {
        if (found.name == entry.spirv_name && found.execution_model == model) return std::nullopt;
    }
    return fmt::format("the SPIR-V has no entry point {} of that stage", detail::quoted(entry.spirv_name));
}

// The filter tells the caller's mistakes (Validation) from a failure of the driver (Internal).
struct Refusal {
    ErrorFilter filter = ErrorFilter::Validation;
    std::string rule;
};

// One entry point's SPIR-V, checked and handed to the driver.
tl::expected<detail::ShaderEntryState, Refusal> make_entry(const detail::DeviceCore& core, const std::string& label,
                                                           const ShaderEntryPoint& entry) {
    // Reflection comes first because entry_rule needs its result. It therefore meets words that no
    // validator has seen and has to cope with broken ones itself.
    auto info = detail::reflect_spirv(entry.spirv);
    if (!info) return tl::unexpected(Refusal{ErrorFilter::Validation, info.error().message});
    if (auto rule = entry_rule(entry, *info)) return tl::unexpected(Refusal{ErrorFilter::Validation, *rule});
    if (auto invalid = validate_spirv(entry.spirv)) return tl::unexpected(Refusal{ErrorFilter::Validation, *invalid});

    detail::ShaderEntryState made{entry.name, entry.stage, entry.spirv_name, VK_NULL_HANDLE, std::move(*info)};
    VkShaderModuleCreateInfo create{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // Vulkan wants bytes where the vector counts words: 100 words give 400.
    create.codeSize = entry.spirv.size() * sizeof(std::uint32_t);
    create.pCode = entry.spirv.data();
    if (vkCreateShaderModule(core.device, &create, nullptr, &made.module) != VK_SUCCESS) {
        return tl::unexpected(Refusal{ErrorFilter::Internal, "the driver refused it"});
    }
    core.name(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<std::uint64_t>(made.module), label);
    // The caller has to put the result into `entries`, because it is the destructor of
    // ShaderModuleState that destroys the driver's module.
    return made;
}

}  // namespace

namespace detail {

// Uses the core's device, so `core` must be set before the first entry is added.
ShaderModuleState::~ShaderModuleState() {
    for (auto& entry : entries) {
        if (entry.module != VK_NULL_HANDLE) vkDestroyShaderModule(core->device, entry.module, nullptr);
    }
}

// The same name under two stages counts as two entries. The pointer leads into `entries` and is
// good no longer than this state.
const ShaderEntryState* ShaderModuleState::find(const std::string& name, std::uint32_t stage) const {
    for (const auto& entry : entries) {
        if (entry.name == name && entry.stage == stage) return &entry;
    }
    return nullptr;
}

// There are three outcomes: the entry, null with `why` filled when compiling or checking failed,
// and null with `why` untouched when the module has no such entry point. A failure is not
// remembered, so the next request tries again. A SPIR-V module has no `wgsl` and finds only what
// was made at its creation.
const ShaderEntryState* ShaderModuleState::entry(const std::string& name, std::uint32_t stage, std::string& why) {
    if (const ShaderEntryState* made = find(name, stage)) return made;
    if (!wgsl) return nullptr;
    bool declared = false;
    for (const wgsl::EntryPoint& ep : wgsl->reflection.entry_points) {
        declared = declared || (ep.name == name && stage_bit(ep.stage) == stage);
    }
    // A name or stage that the text does not declare ends here, before the cache or the compiler
    // is asked.
    if (!declared) return nullptr;
    const ShaderCache* cache = core->shader_cache.get();
    // The key is made from the whole text, so it is built only when there is a cache to use it.
    const std::string key = cache ? spirv_key(source, name, stage) : std::string();
    if (cache) {
        // A kept file passes the same checks as fresh SPIR-V; one that fails
        // them is compiled again and replaced.
        if (auto kept = cache->spirv(key)) {
            if (auto made = make_entry(*core, label, ShaderEntryPoint{name, stage, std::move(*kept), "main"})) {
                entries.push_back(std::move(*made));
                return &entries.back();
            }
        }
    }
    auto compiled = wgsl::compile(*wgsl, name);
    if (!compiled) {
        why = compiled.error().text();
        return nullptr;
    }
    // The compiled program calls its entry point "main" whatever the WGSL name is: a request for
    // "fs_main" is stored under "fs_main" but looked up in the SPIR-V as "main".
    auto made = make_entry(*core, label, ShaderEntryPoint{name, stage, compiled->spirv, "main"});
    if (!made) {
        why = made.error().rule;
        return nullptr;
    }
    // Written only after make_entry has accepted the words, so a program refused by the validator
    // or the driver is not kept.
    if (cache) cache->keep_spirv(key, compiled->spirv);
    entries.push_back(std::move(*made));
    return &entries.back();
}

}  // namespace detail

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const {
    auto state = std::make_shared<detail::ShaderModuleState>();
    state->core = state_->core;
    state->label = descriptor.label;
    // Records a fault twice, in the module's own messages and in the device's error report, and
    // still returns a module, one whose `valid` was not set. The four zeros are there because such
    // a rule has no place in a text.
    auto refuse = [&](ErrorFilter filter, const std::string& entry, const std::string& rule) {
        std::string where = entry.empty() ? std::string() : fmt::format(", entry point {}", detail::quoted(entry));
        state->compilation.messages.push_back({rule, CompilationMessageType::Error, 0, 0, 0, 0});
        state_->report(filter, fmt::format("create_shader_module {}{}: {}", detail::quoted(descriptor.label), where, rule));
        return ShaderModule(state);
    };
    if (descriptor.code) {
        if (!descriptor.entry_points.empty()) {
            return refuse(ErrorFilter::Validation, "", "a module is either WGSL code or SPIR-V entry points, not both");
        }
        auto shader = wgsl::load(*descriptor.code);
        if (!shader) {
            // Does not go through `refuse`, because these messages have places, which are worked
            // out from the text.
            state->compilation.messages = wgsl::compilation_messages(*descriptor.code, shader.error());
            state_->report(ErrorFilter::Validation, fmt::format("create_shader_module {}: {}",
                                                                detail::quoted(descriptor.label), shader.error().text()));
            return ShaderModule(state);
        }
        state->wgsl = std::make_shared<const wgsl::Shader>(std::move(*shader));
        // `entry` needs the text later for the cache key.
        state->source = *descriptor.code;
        state->valid = true;
        return ShaderModule(std::move(state));
    }
    if (descriptor.entry_points.empty()) return refuse(ErrorFilter::Validation, "", "the module has no entry points");
    for (const auto& entry : descriptor.entry_points) {
        // "main" for vertex and "main" for fragment may stand together; "main" twice for vertex is
        // refused.
        if (state->find(entry.name, entry.stage)) {
            return refuse(ErrorFilter::Validation, entry.name, "the name is given twice");
        }
        auto made = make_entry(*state_->core, descriptor.label, entry);
        // Entries made before the refused one stay in the state and are destroyed with it.
        if (!made) return refuse(made.error().filter, entry.name, made.error().rule);
        state->entries.push_back(std::move(*made));
    }
    state->valid = true;
    return ShaderModule(std::move(state));
}

// A default-made ShaderModule has no state and counts as invalid.
bool ShaderModule::is_valid() const { return state_ && state_->valid; }

CompilationInfo ShaderModule::compilation_info() const { return state_ ? state_->compilation : CompilationInfo{}; }

}  // namespace gpu
