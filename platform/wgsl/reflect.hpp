#pragma once
// What a validated module offers a pipeline: its entry points with their
// inputs and outputs, its resource bindings, its struct layouts and its
// pipeline-overridable constants.

#include "wgsl/ast.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wgsl {

enum class BindingKind {
    UniformBuffer, StorageBuffer, ReadOnlyStorageBuffer, Sampler, ComparisonSampler,
    SampledTexture, DepthTexture, StorageTexture
};

struct Binding {
    std::uint32_t group = 0;
    std::uint32_t binding = 0;
    std::string name;
    BindingKind kind = BindingKind::UniformBuffer;
    std::string type;        // WGSL spelling of the variable's type
    std::uint64_t size = 0;  // buffers: the smallest binding size (one element of a runtime-sized array)
    // Textures
    TexDim dim = TexDim::D2;
    Scalar sample_type = Scalar::F32;
    bool multisampled = false;
    std::string format;      // storage textures
    Access access = Access::Read;
};

// One user-defined input or output of an entry point.
struct IoVariable {
    std::uint32_t location = 0;
    std::string name;
    std::string type;       // "vec3<f32>"
    Scalar scalar = Scalar::F32;
    std::uint32_t components = 1;
    std::string interpolate;
};

struct EntryPoint {
    std::string name;
    Stage stage = Stage::None;
    std::uint32_t workgroup_size[3] = {1, 1, 1};
    std::vector<IoVariable> inputs;   // sorted by location
    std::vector<IoVariable> outputs;  // sorted by location
    std::vector<std::string> builtin_inputs;
    std::vector<std::string> builtin_outputs;
    std::vector<Binding> bindings;    // the resources it uses, by group then binding
};

struct MemberLayout {
    std::string name;
    std::string type;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t align = 0;
};

struct StructLayout {
    std::string name;
    std::uint32_t size = 0;
    std::uint32_t align = 0;
    std::vector<MemberLayout> members;
};

struct Override {
    std::string name;
    std::uint32_t id = 0;
    std::string type;
    std::optional<double> default_value;
};

struct Reflection {
    std::vector<EntryPoint> entry_points;  // in declaration order
    std::vector<Binding> bindings;         // every resource of the module, by group then binding
    std::vector<StructLayout> structs;     // in declaration order
    std::vector<Override> overrides;
};

Reflection reflect(const Module& validated);

const EntryPoint* find_entry_point(const Reflection& r, std::string_view name);
const StructLayout* find_struct(const Reflection& r, std::string_view name);

}  // namespace wgsl
