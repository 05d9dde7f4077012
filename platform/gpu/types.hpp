#pragma once
// Plain values shared by every object of the GPU layer: formats, usage flags,
// sizes, limits, features and the error value.
//
// Conventions follow WebGPU: normalised device coordinates have +y up and a
// depth range of 0 to 1; texture and framebuffer coordinates start at the
// top-left; bind group g, binding b of a shader is set g, binding b of the
// SPIR-V. Shaders are not expected to flip y themselves.

#include <cstdint>
#include <optional>
#include <string>

namespace gpu {

// --- Errors -----------------------------------------------------------------

enum class ErrorFilter { Validation, OutOfMemory, Internal };

// One error of the layer, as error scopes and the uncaught-error handler see it.
struct Error {
    ErrorFilter type = ErrorFilter::Validation;
    std::string message{};

    std::string text() const;
};

// --- Sizes ------------------------------------------------------------------

struct Extent3d {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t depth_or_array_layers = 1;
};

struct Origin3d {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
};

struct Color {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

// Bytes per row of buffer<->texture copies recorded in an encoder must be a
// multiple of this.
inline constexpr std::uint32_t copy_bytes_per_row_alignment = 256;
// Buffer offsets and sizes of writes and copies must be multiples of this.
inline constexpr std::uint64_t copy_buffer_alignment = 4;
// "The rest of the buffer" in bindings and buffer ranges.
inline constexpr std::uint64_t whole_size = ~std::uint64_t{0};

// --- Formats ----------------------------------------------------------------

enum class TextureFormat {
    R8Unorm,
    R16Float,
    R32Float,
    Rg16Float,
    Rgba8Unorm,
    Rgba8UnormSrgb,
    Bgra8Unorm,
    Bgra8UnormSrgb,
    Rgba16Float,
    Rgba32Float,
    Depth32Float,
    Bc7RgbaUnorm,
    Bc7RgbaUnormSrgb,
};

// What a texture format is made of, for size checks and copies.
struct FormatInfo {
    std::uint32_t block_bytes = 0;  // bytes of one texel or one compressed block
    std::uint32_t block_width = 1;  // texels per block across
    std::uint32_t block_height = 1;
    bool is_depth = false;
    bool is_srgb = false;
    bool is_compressed = false;
    bool renderable = false;  // can be a colour or depth attachment
    bool blendable = false;
    bool filterable = false;  // sampled as "float" (else "unfilterable-float" or depth)
};

FormatInfo format_info(TextureFormat format);
const char* format_name(TextureFormat format);
// The same format with or without sRGB encoding (itself when there is no pair).
TextureFormat srgb_form(TextureFormat format);
TextureFormat linear_form(TextureFormat format);

enum class VertexFormat {
    Uint8x2, Uint8x4, Sint8x2, Sint8x4, Unorm8x2, Unorm8x4, Snorm8x2, Snorm8x4,
    Uint16x2, Uint16x4, Sint16x2, Sint16x4, Unorm16x2, Unorm16x4, Snorm16x2, Snorm16x4,
    Float16x2, Float16x4,
    Float32, Float32x2, Float32x3, Float32x4,
    Uint32, Uint32x2, Uint32x3, Uint32x4,
    Sint32, Sint32x2, Sint32x3, Sint32x4,
};

std::uint32_t vertex_format_size(VertexFormat format);

enum class IndexFormat { Uint16, Uint32 };

// --- Usage flags ------------------------------------------------------------

namespace BufferUsage {
enum : std::uint32_t {
    MapRead = 1u << 0,
    MapWrite = 1u << 1,
    CopySrc = 1u << 2,
    CopyDst = 1u << 3,
    Index = 1u << 4,
    Vertex = 1u << 5,
    Uniform = 1u << 6,
    Storage = 1u << 7,
    Indirect = 1u << 8,
};
}

namespace TextureUsage {
enum : std::uint32_t {
    CopySrc = 1u << 0,
    CopyDst = 1u << 1,
    TextureBinding = 1u << 2,
    StorageBinding = 1u << 3,
    RenderAttachment = 1u << 4,
};
}

namespace ShaderStage {
enum : std::uint32_t {
    Vertex = 1u << 0,
    Fragment = 1u << 1,
    Compute = 1u << 2,
};
}

namespace ColorWrite {
enum : std::uint32_t {
    Red = 1u << 0,
    Green = 1u << 1,
    Blue = 1u << 2,
    Alpha = 1u << 3,
    All = 0xF,
};
}

// --- Features and limits ----------------------------------------------------

struct Features {
    bool texture_compression_bc = false;
};

// WebGPU's limits. `baseline()` is the set for older hardware that every
// adapter of the layer must meet.
struct Limits {
    std::uint32_t max_texture_dimension_1d = 2048;
    std::uint32_t max_texture_dimension_2d = 2048;
    std::uint32_t max_texture_dimension_3d = 256;
    std::uint32_t max_texture_array_layers = 256;
    std::uint32_t max_bind_groups = 4;
    std::uint32_t max_bindings_per_bind_group = 1000;
    std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
    std::uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
    std::uint32_t max_sampled_textures_per_shader_stage = 16;
    std::uint32_t max_samplers_per_shader_stage = 16;
    std::uint32_t max_storage_buffers_per_shader_stage = 4;
    std::uint32_t max_uniform_buffers_per_shader_stage = 12;
    std::uint64_t max_uniform_buffer_binding_size = 16384;
    std::uint64_t max_storage_buffer_binding_size = 128ull << 20;
    std::uint32_t min_uniform_buffer_offset_alignment = 256;
    std::uint32_t min_storage_buffer_offset_alignment = 256;
    std::uint32_t max_vertex_buffers = 8;
    std::uint64_t max_buffer_size = 256ull << 20;
    std::uint32_t max_vertex_attributes = 16;
    std::uint32_t max_vertex_buffer_array_stride = 2048;
    std::uint32_t max_color_attachments = 4;
    std::uint32_t max_compute_workgroup_storage_size = 16352;
    std::uint32_t max_compute_invocations_per_workgroup = 256;
    std::uint32_t max_compute_workgroup_size_x = 256;
    std::uint32_t max_compute_workgroup_size_y = 256;
    std::uint32_t max_compute_workgroup_size_z = 64;
    std::uint32_t max_compute_workgroups_per_dimension = 65535;

    static Limits baseline() { return Limits{}; }
};

// --- Comparison and addressing (shared by samplers and depth state) ---------

enum class CompareFunction { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

}  // namespace gpu
