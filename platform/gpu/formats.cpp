// Formats and their Vulkan spellings.

#include "gpu/detail.hpp"

namespace gpu {

// Puts the kind of error in front of the message, so a line of output can be understood alone. The
// switch has no default, which lets a compiler warn when a new kind is added without a prefix.
std::string Error::text() const {
    switch (type) {
    case ErrorFilter::Validation: return "validation error: " + message;
    case ErrorFilter::OutOfMemory: return "out of memory: " + message;
    case ErrorFilter::Internal: return "internal error: " + message;
    }
    return message;
}

// The size is per block, not per texel; uncompressed formats are blocks of 1 by 1. A 256 by 256
// Rgba8Unorm image takes 256 * 256 * 4 = 262144 bytes, while Bc7RgbaUnorm has 64 * 64 blocks of 16
// bytes, which makes 65536. The initialisers are positional, so their order must follow the fields
// of FormatInfo.
FormatInfo format_info(TextureFormat format) {
    // bytes, block w, block h, depth, srgb, compressed, renderable, blendable, filterable
    switch (format) {
    case TextureFormat::R8Unorm: return {1, 1, 1, false, false, false, true, true, true};
    case TextureFormat::R16Float: return {2, 1, 1, false, false, false, true, true, true};
    // The 32-bit float colour formats can be rendered to but are marked as neither blendable nor
    // filterable, unlike the 16-bit float ones.
    case TextureFormat::R32Float: return {4, 1, 1, false, false, false, true, false, false};
    case TextureFormat::Rg16Float: return {4, 1, 1, false, false, false, true, true, true};
    case TextureFormat::Rgba8Unorm: return {4, 1, 1, false, false, false, true, true, true};
    case TextureFormat::Rgba8UnormSrgb: return {4, 1, 1, false, true, false, true, true, true};
    case TextureFormat::Bgra8Unorm: return {4, 1, 1, false, false, false, true, true, true};
    case TextureFormat::Bgra8UnormSrgb: return {4, 1, 1, false, true, false, true, true, true};
    case TextureFormat::Rgba16Float: return {8, 1, 1, false, false, false, true, true, true};
    case TextureFormat::Rgba32Float: return {16, 1, 1, false, false, false, true, false, false};
    // The only entry with the depth flag, which vk_aspect reads to choose the image aspect.
    case TextureFormat::Depth32Float: return {4, 1, 1, true, false, false, true, false, false};
    // Block-compressed formats can be sampled with filtering but not drawn to, so renderable and
    // blendable are both false.
    case TextureFormat::Bc7RgbaUnorm: return {16, 4, 4, false, false, true, false, false, true};
    case TextureFormat::Bc7RgbaUnormSrgb: return {16, 4, 4, false, true, true, false, false, true};
    }
    // Reached only by a value outside the enumeration; the caller gets a FormatInfo with its
    // default contents.
    return {};
}

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed.
const char* format_name(TextureFormat format) {
    switch (format) {
    case TextureFormat::R8Unorm: return "r8unorm";
    case TextureFormat::R16Float: return "r16float";
    case TextureFormat::R32Float: return "r32float";
    case TextureFormat::Rg16Float: return "rg16float";
    case TextureFormat::Rgba8Unorm: return "rgba8unorm";
    case TextureFormat::Rgba8UnormSrgb: return "rgba8unorm-srgb";
    case TextureFormat::Bgra8Unorm: return "bgra8unorm";
    case TextureFormat::Bgra8UnormSrgb: return "bgra8unorm-srgb";
    case TextureFormat::Rgba16Float: return "rgba16float";
    case TextureFormat::Rgba32Float: return "rgba32float";
    case TextureFormat::Depth32Float: return "depth32float";
    case TextureFormat::Bc7RgbaUnorm: return "bc7-rgba-unorm";
    case TextureFormat::Bc7RgbaUnormSrgb: return "bc7-rgba-unorm-srgb";
    }
    return "unknown";
}

// Changes only how the stored values are interpreted; block size and channel order stay the same.
// A format without an sRGB partner comes back unchanged, so R8Unorm gives R8Unorm, and a caller
// that needs sRGB must check the result. Applying it twice is harmless.
TextureFormat srgb_form(TextureFormat format) {
    switch (format) {
    case TextureFormat::Rgba8Unorm: return TextureFormat::Rgba8UnormSrgb;
    case TextureFormat::Bgra8Unorm: return TextureFormat::Bgra8UnormSrgb;
    case TextureFormat::Bc7RgbaUnorm: return TextureFormat::Bc7RgbaUnormSrgb;
    default: return format;
    }
}

// The inverse of srgb_form for the three pairs; Bgra8UnormSrgb gives Bgra8Unorm. A new pair has to
// be added to both switches, or a round trip would not return to the start.
TextureFormat linear_form(TextureFormat format) {
    switch (format) {
    case TextureFormat::Rgba8UnormSrgb: return TextureFormat::Rgba8Unorm;
    case TextureFormat::Bgra8UnormSrgb: return TextureFormat::Bgra8Unorm;
    case TextureFormat::Bc7RgbaUnormSrgb: return TextureFormat::Bc7RgbaUnorm;
    default: return format;
    }
}

// The size in bytes is the component count times the component width: Uint16x4 is 4 * 2 = 8 and
// Float32x3 is 3 * 4 = 12. These sizes must agree with the formats in vk_vertex_format, because
// the GPU fetches as many bytes as the Vulkan format says.
std::uint32_t vertex_format_size(VertexFormat format) {
    switch (format) {
    case VertexFormat::Uint8x2: case VertexFormat::Sint8x2: case VertexFormat::Unorm8x2:
    case VertexFormat::Snorm8x2: return 2;
    case VertexFormat::Uint8x4: case VertexFormat::Sint8x4: case VertexFormat::Unorm8x4:
    case VertexFormat::Snorm8x4: case VertexFormat::Uint16x2: case VertexFormat::Sint16x2:
    case VertexFormat::Unorm16x2: case VertexFormat::Snorm16x2: case VertexFormat::Float16x2:
    case VertexFormat::Float32: case VertexFormat::Uint32: case VertexFormat::Sint32: return 4;
    case VertexFormat::Uint16x4: case VertexFormat::Sint16x4: case VertexFormat::Unorm16x4:
    case VertexFormat::Snorm16x4: case VertexFormat::Float16x4: case VertexFormat::Float32x2:
    case VertexFormat::Uint32x2: case VertexFormat::Sint32x2: return 8;
    case VertexFormat::Float32x3: case VertexFormat::Uint32x3: case VertexFormat::Sint32x3: return 12;
    case VertexFormat::Float32x4: case VertexFormat::Uint32x4: case VertexFormat::Sint32x4: return 16;
    }
    // Zero marks a value outside the enumeration, since every listed format has at least 2 bytes.
    return 0;
}

}  // namespace gpu

namespace gpu::detail {

// Channel order and sRGB encoding must match the name exactly: confusing Rgba with Bgra swaps red
// and blue, and confusing Unorm with Srgb changes brightness, with no error from Vulkan.
VkFormat vk_format(TextureFormat format) {
    switch (format) {
    case TextureFormat::R8Unorm: return VK_FORMAT_R8_UNORM;
    case TextureFormat::R16Float: return VK_FORMAT_R16_SFLOAT;
    case TextureFormat::R32Float: return VK_FORMAT_R32_SFLOAT;
    case TextureFormat::Rg16Float: return VK_FORMAT_R16G16_SFLOAT;
    case TextureFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case TextureFormat::Rgba32Float: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case TextureFormat::Depth32Float: return VK_FORMAT_D32_SFLOAT;
    case TextureFormat::Bc7RgbaUnorm: return VK_FORMAT_BC7_UNORM_BLOCK;
    case TextureFormat::Bc7RgbaUnormSrgb: return VK_FORMAT_BC7_SRGB_BLOCK;
    }
    return VK_FORMAT_UNDEFINED;
}

// Not a full inverse of vk_format: only four 8-bit colour formats and Rgba16Float are recognised.
// VK_FORMAT_R8_UNORM, for example, gives no value although vk_format can produce it, so callers
// must handle the empty case.
std::optional<TextureFormat> from_vk_format(VkFormat format) {
    switch (format) {
    case VK_FORMAT_R8G8B8A8_UNORM: return TextureFormat::Rgba8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB: return TextureFormat::Rgba8UnormSrgb;
    case VK_FORMAT_B8G8R8A8_UNORM: return TextureFormat::Bgra8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB: return TextureFormat::Bgra8UnormSrgb;
    case VK_FORMAT_R16G16B16A16_SFLOAT: return TextureFormat::Rgba16Float;
    default: return std::nullopt;
    }
}

// One aspect bit is enough because the table has no format with stencil; a combined depth and
// stencil format would need both bits in a layout change.
VkImageAspectFlags vk_aspect(TextureFormat format) {
    return format_info(format).is_depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

// The numeric kind decides what the shader receives. A byte of 255 arrives as the integer 255 from
// Uint8x4 but as 1.0 from Unorm8x4, so the shader's input type has to fit the choice.
VkFormat vk_vertex_format(VertexFormat format) {
    switch (format) {
    case VertexFormat::Uint8x2: return VK_FORMAT_R8G8_UINT;
    case VertexFormat::Uint8x4: return VK_FORMAT_R8G8B8A8_UINT;
    case VertexFormat::Sint8x2: return VK_FORMAT_R8G8_SINT;
    case VertexFormat::Sint8x4: return VK_FORMAT_R8G8B8A8_SINT;
    case VertexFormat::Unorm8x2: return VK_FORMAT_R8G8_UNORM;
    case VertexFormat::Unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
    case VertexFormat::Snorm8x2: return VK_FORMAT_R8G8_SNORM;
    case VertexFormat::Snorm8x4: return VK_FORMAT_R8G8B8A8_SNORM;
    case VertexFormat::Uint16x2: return VK_FORMAT_R16G16_UINT;
    case VertexFormat::Uint16x4: return VK_FORMAT_R16G16B16A16_UINT;
    case VertexFormat::Sint16x2: return VK_FORMAT_R16G16_SINT;
    case VertexFormat::Sint16x4: return VK_FORMAT_R16G16B16A16_SINT;
    case VertexFormat::Unorm16x2: return VK_FORMAT_R16G16_UNORM;
    case VertexFormat::Unorm16x4: return VK_FORMAT_R16G16B16A16_UNORM;
    case VertexFormat::Snorm16x2: return VK_FORMAT_R16G16_SNORM;
    case VertexFormat::Snorm16x4: return VK_FORMAT_R16G16B16A16_SNORM;
    case VertexFormat::Float16x2: return VK_FORMAT_R16G16_SFLOAT;
    case VertexFormat::Float16x4: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case VertexFormat::Float32: return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Uint32: return VK_FORMAT_R32_UINT;
    case VertexFormat::Uint32x2: return VK_FORMAT_R32G32_UINT;
    case VertexFormat::Uint32x3: return VK_FORMAT_R32G32B32_UINT;
    case VertexFormat::Uint32x4: return VK_FORMAT_R32G32B32A32_UINT;
    case VertexFormat::Sint32: return VK_FORMAT_R32_SINT;
    case VertexFormat::Sint32x2: return VK_FORMAT_R32G32_SINT;
    case VertexFormat::Sint32x3: return VK_FORMAT_R32G32B32_SINT;
    case VertexFormat::Sint32x4: return VK_FORMAT_R32G32B32A32_SINT;
    }
    // Vulkan does not accept this as a vertex attribute format; it stands for a value outside the
    // enumeration.
    return VK_FORMAT_UNDEFINED;
}

// In a depth test the new fragment's value is the left operand: Less passes when the new depth is
// smaller than the stored one.
VkCompareOp vk_compare(CompareFunction function) {
    switch (function) {
    case CompareFunction::Never: return VK_COMPARE_OP_NEVER;
    case CompareFunction::Less: return VK_COMPARE_OP_LESS;
    case CompareFunction::Equal: return VK_COMPARE_OP_EQUAL;
    case CompareFunction::LessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
    case CompareFunction::Greater: return VK_COMPARE_OP_GREATER;
    case CompareFunction::NotEqual: return VK_COMPARE_OP_NOT_EQUAL;
    case CompareFunction::GreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
    case CompareFunction::Always: return VK_COMPARE_OP_ALWAYS;
    }
    // A value outside the enumeration falls back to a comparison that lets everything through.
    return VK_COMPARE_OP_ALWAYS;
}

// Wraps a label for use in a message. The label goes in as it is, so quotes inside it are not
// escaped.
std::string quoted(const std::string& label) { return "\"" + label + "\""; }

}  // namespace gpu::detail
