#pragma once
// GLSL 4.50 (Vulkan flavour) to SPIR-V words through shaderc.

#include "wgsl/ast.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wgsl {

// Safe to call from several threads at once: each call makes its own compiler.
tl::expected<std::vector<std::uint32_t>, Error> glsl_to_spirv(std::string_view glsl, Stage stage, std::string_view label);

// The validator's first complaint about the words for Vulkan 1.1, "" when it
// accepts them: nothing the translation made reaches a driver unchecked.
std::string invalid_spirv(const std::vector<std::uint32_t>& words);

}  // namespace wgsl
