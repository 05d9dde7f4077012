#pragma once
// The WGSL front end in one call each: check a module, then compile one of
// its entry points to SPIR-V for Vulkan. The GPU layer combines the SPIR-V
// words with the reflection to build its pipelines.
//
//   auto shader = wgsl::load(text);            // parse + validate + reflect
//   auto fs = wgsl::compile(*shader, "fs_main"); // GLSL + SPIR-V of one entry
//
// Thread safety: a `Shader` is read-only after `load`; `compile` may run on
// several threads at once, also on the same `Shader`.

#include "wgsl/error.hpp"
#include "wgsl/glsl.hpp"
#include "wgsl/messages.hpp"
#include "wgsl/parser.hpp"
#include "wgsl/reflect.hpp"
#include "wgsl/validator.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wgsl {

struct Shader {
    std::shared_ptr<const Module> module;
    Reflection reflection;
};

struct Compiled {
    Stage stage = Stage::None;
    EntryPoint entry;
    std::string glsl;
    std::vector<std::uint32_t> spirv;
};

// Parses and validates the text; the first error stops it.
tl::expected<Shader, Error> load(std::string_view source);

// Translates one entry point and compiles it.
tl::expected<Compiled, Error> compile(const Shader& shader, std::string_view entry_point, const GlslOptions& options = {});

// Names what `compile` makes of a text: it changes whenever the same text and
// options may give other SPIR-V (this translator's rules or the compiler
// behind it), so that SPIR-V kept from an earlier run is known to be stale.
std::string translator_version();

// load + compile of every entry point, for callers that only want SPIR-V.
tl::expected<std::vector<Compiled>, Error> compile_all(std::string_view source, const GlslOptions& options = {});

}  // namespace wgsl
