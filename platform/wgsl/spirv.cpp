/*
 * Compiles GLSL to SPIR-V with shaderc and checks SPIR-V with the SPIRV-Tools validator. Both
 * steps target Vulkan 1.1, and the two settings have to change together, or modules would be
 * judged by rules other than those they were built for. Compilation failures come back as `Error`
 * values of kind Compilation, while the validator reports through a plain string. The version
 * string names the translator and the glslang build.
 */
#include "wgsl/spirv.hpp"

#include "wgsl/wgsl.hpp"

#include <fmt/format.h>
#include <glslang/build_info.h>
#include <shaderc/shaderc.h>
#include <spirv-tools/libspirv.hpp>

#include <cstring>
#include <memory>
#include <string>

namespace wgsl {

namespace {

// The shaderc handles are C pointers with their own release functions. `unique_ptr` calls these
// deleters only for non-null handles, so each early return frees exactly what was created.
struct CompilerDeleter {
    void operator()(shaderc_compiler_t c) const { shaderc_compiler_release(c); }
};
struct OptionsDeleter {
    void operator()(shaderc_compile_options_t o) const { shaderc_compile_options_release(o); }
};
struct ResultDeleter {
    void operator()(shaderc_compilation_result_t r) const { shaderc_result_release(r); }
};

Error compile_error(std::string message) {
    Error e;
    e.kind = ErrorKind::Compilation;
    e.message = std::move(message);
    return e;
}

}  // namespace

tl::expected<std::vector<std::uint32_t>, Error> glsl_to_spirv(std::string_view glsl, Stage stage, std::string_view label) {
    shaderc_shader_kind kind = shaderc_vertex_shader;
    switch (stage) {
    case Stage::Vertex: kind = shaderc_vertex_shader; break;
    case Stage::Fragment: kind = shaderc_fragment_shader; break;
    case Stage::Compute: kind = shaderc_compute_shader; break;
    case Stage::None: return tl::unexpected(compile_error("no shader stage"));
    }
    std::unique_ptr<std::remove_pointer_t<shaderc_compiler_t>, CompilerDeleter> compiler(shaderc_compiler_initialize());
    std::unique_ptr<std::remove_pointer_t<shaderc_compile_options_t>, OptionsDeleter> options(shaderc_compile_options_initialize());
    if (!compiler || !options) return tl::unexpected(compile_error("the shader compiler could not start"));
    shaderc_compile_options_set_source_language(options.get(), shaderc_source_language_glsl);
    shaderc_compile_options_set_target_env(options.get(), shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_1);
    shaderc_compile_options_set_optimization_level(options.get(), shaderc_optimization_level_performance);
    // shaderc needs a null-terminated name, which a `string_view` does not promise, so the label
    // is copied. The GLSL is passed with its length and needs no terminator.
    const std::string name = label.empty() ? std::string("shader") : std::string(label);
    std::unique_ptr<std::remove_pointer_t<shaderc_compilation_result_t>, ResultDeleter> result(
        shaderc_compile_into_spv(compiler.get(), glsl.data(), glsl.size(), kind, name.c_str(), "main", options.get()));
    if (!result) return tl::unexpected(compile_error("the shader compiler failed"));
    if (shaderc_result_get_compilation_status(result.get()) != shaderc_compilation_status_success) {
        return tl::unexpected(compile_error(fmt::format("internal translation error: {}", shaderc_result_get_error_message(result.get()))));
    }
    const std::size_t bytes = shaderc_result_get_length(result.get());
    // shaderc gives the length in bytes, and a SPIR-V word has 4, so 400 bytes become 100 words.
    // The copy is needed because the result's buffer is freed when `result` goes out of scope.
    std::vector<std::uint32_t> words(bytes / 4);
    std::memcpy(words.data(), shaderc_result_get_bytes(result.get()), words.size() * 4);
    return words;
}

// An empty string means the module is valid. Otherwise the first message is returned, or
// `rejected` if the validator gave none, so a failure is never mistaken for success.
std::string invalid_spirv(const std::vector<std::uint32_t>& words) {
    spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
    std::string first;
    tools.SetMessageConsumer([&](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
        if (first.empty()) first = message;
    });
    if (tools.Validate(words)) return {};
    return first.empty() ? std::string("rejected") : first;
}

// Raise the first number with every change to the GLSL the translator writes
// or to the compile options above.
std::string translator_version() {
    return fmt::format("wgsl 2, glslang {}.{}.{}{}", GLSLANG_VERSION_MAJOR, GLSLANG_VERSION_MINOR,
                       GLSLANG_VERSION_PATCH, GLSLANG_VERSION_FLAVOR);
}

}  // namespace wgsl
