#pragma once
// Test helpers: the corpus files and the SPIR-V validator.

#include <cstdint>
#include <string>
#include <vector>

namespace wgsl_test {

// A file below testdata/, or "" when it cannot be read.
std::string read_testdata(const std::string& relative);

// spirv-val's complaints about the words for Vulkan 1.1, "" when it accepts them.
std::string spirv_val(const std::vector<std::uint32_t>& words);

// Whether the software Vulkan driver was found and kept loaded.
bool driver_pinned();

}  // namespace wgsl_test
