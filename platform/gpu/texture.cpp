/*
 * Checks requests for textures and views, makes the Vulkan image, memory and image view behind
 * them, and releases these when the last handle goes. Texture and TextureView are thin handles on
 * shared states. A view's state holds its texture's state, so an image outlives the views made of
 * it. A refused request is reported to the device and still returns a handle, whose state keeps
 * valid false; valid is set as the last step of a successful creation. The descriptor is checked
 * before Vulkan is called, so the later steps can rely on its sizes and counts.
 */
#include "gpu/texture.hpp"

#include <fmt/format.h>

#include <bit>

#include "gpu/detail.hpp"

namespace gpu {

namespace detail {

// The image goes before the memory it is bound to. An image the state does not own is left alone.
// This also cleans up after a creation that stopped halfway, which is why create_texture can
// return early without releasing anything itself.
TextureState::~TextureState() {
    if (owns_image && image != VK_NULL_HANDLE) vkDestroyImage(core->device, image, nullptr);
    if (core) core->allocator->free(memory);
}

// The body runs before the members are released, so the view is destroyed while the texture state,
// and with it the image and the device, still exists. A refused view has a null handle and may
// have no texture, so the handle is tested before texture is followed.
TextureViewState::~TextureViewState() {
    if (view != VK_NULL_HANDLE) vkDestroyImageView(texture->core->device, view, nullptr);
}

}  // namespace detail

namespace {

using detail::TextureState;
using detail::TextureViewState;

// Returns the first broken rule as text, or nullopt when the descriptor may go on to Vulkan. The
// order matters: zero sizes are refused before the mip count is worked out from them.
std::optional<std::string> texture_rule(const TextureDescriptor& d, const Device& device) {
    const Limits& limits = device.limits();
    FormatInfo info = format_info(d.format);
    // RenderAttachment is the highest usage bit, 1 << 4, so the mask is (1 << 5) - 1 = 0x1f and a
    // usage of 0x20 is refused. A usage flag added above it has to replace it here.
    constexpr std::uint32_t all = (TextureUsage::RenderAttachment << 1) - 1;
    if (d.usage == 0) return "the usage is empty";
    if (d.usage & ~all) return fmt::format("the usage {:#x} has unknown bits", d.usage);
    if (d.sample_count != 1) return fmt::format("the sample count {} is not 1", d.sample_count);
    if (d.size.width == 0 || d.size.height == 0 || d.size.depth_or_array_layers == 0) {
        return fmt::format("the size {}x{}x{} is empty", d.size.width, d.size.height,
                           d.size.depth_or_array_layers);
    }
    if (d.size.width > limits.max_texture_dimension_2d || d.size.height > limits.max_texture_dimension_2d) {
        return fmt::format("the size {}x{} is above the limit of {}", d.size.width, d.size.height,
                           limits.max_texture_dimension_2d);
    }
    if (d.size.depth_or_array_layers > limits.max_texture_array_layers) {
        return fmt::format("{} array layers are above the limit of {}", d.size.depth_or_array_layers,
                           limits.max_texture_array_layers);
    }
    // A full chain halves the larger side down to 1, which takes as many levels as that side has
    // binary digits: 256x64 gives bit_width(256) = 9 levels, and 5x3 gives 3 (5, 2, 1).
    std::uint32_t max_levels = std::bit_width(std::max(d.size.width, d.size.height));
    if (d.mip_level_count == 0 || d.mip_level_count > max_levels) {
        return fmt::format("{} mip levels do not fit a {}x{} texture (at most {})", d.mip_level_count,
                           d.size.width, d.size.height, max_levels);
    }
    if (info.is_compressed) {
        if (!device.features().texture_compression_bc) {
            return fmt::format("{} needs the texture-compression-bc feature", format_name(d.format));
        }
        // With 4x4 blocks, for example, 64x32 passes and 66x32 is refused, since 66 % 4 is 2. The
        // test looks at the base level; smaller levels may end in a partial block.
        if (d.size.width % info.block_width != 0 || d.size.height % info.block_height != 0) {
            return fmt::format("the size {}x{} is not a whole number of {}x{} blocks", d.size.width,
                               d.size.height, info.block_width, info.block_height);
        }
    }
    if ((d.usage & TextureUsage::RenderAttachment) && !info.renderable) {
        return fmt::format("{} cannot be a render attachment", format_name(d.format));
    }
    // StorageBinding is a known bit and so passes the mask test above; it is refused here, which
    // is why vk_usage has no case for it.
    if (d.usage & TextureUsage::StorageBinding) return "storage textures are not offered";
    return std::nullopt;
}

// Both transfer bits are set whatever the descriptor says, so CopySrc and CopyDst make no
// difference to the Vulkan image. An attachment becomes a depth or a colour one by its format, as
// Vulkan keeps the two usages apart.
VkImageUsageFlags vk_usage(const TextureDescriptor& d) {
    VkImageUsageFlags flags = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (d.usage & TextureUsage::TextureBinding) flags |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (d.usage & TextureUsage::RenderAttachment) {
        flags |= format_info(d.format).is_depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT
                                                : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    return flags;
}

// Twelve layers of 64x64 qualify, eight do not. create_texture and create_view share this test
// because Vulkan allows a cube view only on an image created with the cube flag; the two uses must
// stay in step.
bool cube_compatible(const TextureDescriptor& d) {
    return d.size.width == d.size.height && d.size.depth_or_array_layers % 6 == 0;
}

}  // namespace

Texture Device::create_texture(const TextureDescriptor& descriptor) const {
    auto state = std::make_shared<TextureState>();
    state->device = state_;
    state->core = state_->core;
    state->descriptor = descriptor;
    // The returned handle keeps the descriptor, so label, size and format can still be read from a
    // refused texture, while is_valid is false.
    auto refuse = [&](const std::string& rule, ErrorFilter type = ErrorFilter::Validation) {
        state_->report(type, fmt::format("create_texture {}: {}", detail::quoted(descriptor.label), rule));
        return Texture(state);
    };
    if (auto rule = texture_rule(descriptor, *this)) return refuse(*rule);

    VkDevice device = state_->core->device;
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.flags = cube_compatible(descriptor) ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = detail::vk_format(descriptor.format);
    info.extent = {descriptor.size.width, descriptor.size.height, 1};
    info.mipLevels = descriptor.mip_level_count;
    info.arrayLayers = descriptor.size.depth_or_array_layers;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = vk_usage(descriptor);
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;

    // What an adapter supports depends on the format, usage and flags together, so the layer and
    // level counts are compared again here although they already met the general limits.
    VkImageFormatProperties properties;
    if (vkGetPhysicalDeviceImageFormatProperties(state_->core->physical, info.format, info.imageType,
                                                 info.tiling, info.usage, info.flags,
                                                 &properties) != VK_SUCCESS ||
        properties.maxArrayLayers < info.arrayLayers || properties.maxMipLevels < info.mipLevels) {
        return refuse(fmt::format("the adapter does not support {} with this usage and size",
                                  format_name(descriptor.format)));
    }
    if (vkCreateImage(device, &info, nullptr, &state->image) != VK_SUCCESS) {
        // Vulkan does not promise a usable handle after a failure; null keeps the destructor from
        // destroying it.
        state->image = VK_NULL_HANDLE;
        return refuse("the image could not be made", ErrorFilter::OutOfMemory);
    }
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device, state->image, &requirements);
    auto memory = state_->core->allocator->allocate(requirements, detail::MemoryUse::GpuOnly);
    if (!memory) return refuse(memory.error().message, memory.error().type);
    state->memory = *memory;
    vkBindImageMemory(device, state->image, state->memory.memory, state->memory.offset);
    state_->core->name(VK_OBJECT_TYPE_IMAGE, reinterpret_cast<std::uint64_t>(state->image), descriptor.label);

    // Textures rest in GENERAL; the move there runs before the next submission.
    VkCommandBuffer commands = state_->pending_commands();
    // valid is still false at this point, so the caller gets an invalid texture, and the image and
    // memory go with its state.
    if (commands == VK_NULL_HANDLE) return Texture(state);
    detail::image_layout(commands, state->image, detail::vk_aspect(descriptor.format),
                         VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_GENERAL);
    // The recorded barrier names this image, which must exist until the commands have run, even if
    // the caller drops the texture at once.
    state_->keep_pending(state);
    state->valid = true;
    return Texture(std::move(state));
}

bool Texture::is_valid() const { return state_ && state_->valid && !state_->destroyed; }

// The result is a reference, so an empty handle needs a string that outlives the call; the static
// one serves that purpose.
const std::string& Texture::label() const {
    static const std::string none;
    return state_ ? state_->descriptor.label : none;
}
std::uint32_t Texture::width() const { return state_ ? state_->descriptor.size.width : 0; }
std::uint32_t Texture::height() const { return state_ ? state_->descriptor.size.height : 0; }
std::uint32_t Texture::depth_or_array_layers() const {
    return state_ ? state_->descriptor.size.depth_or_array_layers : 0;
}
std::uint32_t Texture::mip_level_count() const { return state_ ? state_->descriptor.mip_level_count : 0; }
std::uint32_t Texture::sample_count() const { return state_ ? state_->descriptor.sample_count : 0; }
// An empty handle answers Rgba8Unorm, which is also a real format, so the result does not tell the
// two apart; is_valid does.
TextureFormat Texture::format() const {
    return state_ ? state_->descriptor.format : TextureFormat::Rgba8Unorm;
}
std::uint32_t Texture::usage() const { return state_ ? state_->descriptor.usage : 0; }

// Sets a flag in the shared state, so copies of this handle and views of the texture turn invalid
// together. No Vulkan object is released here, and the descriptor stays readable.
void Texture::destroy() {
    if (state_) state_->destroyed = true;
}

TextureView Texture::create_view(const TextureViewDescriptor& descriptor) const {
    auto view = std::make_shared<TextureViewState>();
    // An empty handle has no device to report to, so the invalid view is returned without an
    // error.
    if (!state_) return TextureView(std::move(view));
    view->texture = state_;
    const TextureDescriptor& t = state_->descriptor;
    std::uint32_t layers = t.size.depth_or_array_layers;
    view->format = descriptor.format.value_or(t.format);
    // The default follows the layer count of the whole texture, not the range asked for: one layer
    // of a six-layer texture becomes a D2Array view unless D2 is given.
    view->dimension = descriptor.dimension.value_or(layers > 1 ? TextureViewDimension::D2Array
                                                               : TextureViewDimension::D2);
    view->aspect = descriptor.aspect;
    view->base_mip_level = descriptor.base_mip_level;
    // From level 3 of 5 the rest is 2. A base at or past the end gives 0 instead of wrapping
    // round, and the zero count is refused below.
    view->mip_level_count = descriptor.mip_level_count.value_or(
        descriptor.base_mip_level < t.mip_level_count ? t.mip_level_count - descriptor.base_mip_level : 0);
    view->base_array_layer = descriptor.base_array_layer;
    std::uint32_t rest = descriptor.base_array_layer < layers ? layers - descriptor.base_array_layer : 0;
    // For 12 layers from base 4, the default is 1 for D2, 6 for Cube and 8 for D2Array.
    std::uint32_t default_layers = view->dimension == TextureViewDimension::D2     ? 1
                                   : view->dimension == TextureViewDimension::Cube ? 6
                                                                                   : rest;
    view->array_layer_count = descriptor.array_layer_count.value_or(default_layers);

    // The first broken rule wins. The layer test compares the base with the layer count before
    // subtracting, so the subtraction cannot wrap; the dimension rules then deal with a range
    // known to lie inside the texture.
    std::optional<std::string> rule;
    if (!is_valid()) rule = "the texture is invalid or destroyed";
    else if (view->format != t.format) {
        rule = fmt::format("the view format {} differs from the texture's {}", format_name(view->format),
                           format_name(t.format));
    } else if (view->mip_level_count == 0 || view->base_mip_level + view->mip_level_count > t.mip_level_count) {
        rule = fmt::format("mip levels {}+{} are outside the texture's {}", view->base_mip_level,
                           view->mip_level_count, t.mip_level_count);
    } else if (view->array_layer_count == 0 || view->base_array_layer > layers ||
               view->array_layer_count > layers - view->base_array_layer) {
        rule = fmt::format("array layers {}+{} are outside the texture's {}", view->base_array_layer,
                           view->array_layer_count, layers);
    } else if (view->dimension == TextureViewDimension::D2 && view->array_layer_count != 1) {
        rule = "a 2-D view covers exactly one array layer";
    } else if (view->dimension == TextureViewDimension::Cube &&
               (view->array_layer_count != 6 || !cube_compatible(t))) {
        rule = "a cube view needs six layers of a square texture";
    } else if (view->aspect == TextureAspect::DepthOnly && !format_info(t.format).is_depth) {
        rule = "the depth-only aspect of a colour format";
    }
    if (rule) {
        detail::report(state_->device, ErrorFilter::Validation,
                       fmt::format("create_view of texture {}: {}", detail::quoted(t.label), *rule));
        return TextureView(std::move(view));
    }

    VkImageViewCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = state_->image;
    info.viewType = view->dimension == TextureViewDimension::D2       ? VK_IMAGE_VIEW_TYPE_2D
                    : view->dimension == TextureViewDimension::D2Array ? VK_IMAGE_VIEW_TYPE_2D_ARRAY
                                                                       : VK_IMAGE_VIEW_TYPE_CUBE;
    info.format = detail::vk_format(view->format);
    // The aspect comes from the texture's format. The requested aspect is checked and stored but
    // does not change the Vulkan view.
    info.subresourceRange = {detail::vk_aspect(t.format), view->base_mip_level, view->mip_level_count,
                             view->base_array_layer, view->array_layer_count};
    if (vkCreateImageView(state_->core->device, &info, nullptr, &view->view) != VK_SUCCESS) {
        view->view = VK_NULL_HANDLE;
        detail::report(state_->device, ErrorFilter::OutOfMemory,
                       fmt::format("create_view of texture {}: the view could not be made", detail::quoted(t.label)));
        return TextureView(std::move(view));
    }
    state_->core->name(VK_OBJECT_TYPE_IMAGE_VIEW, reinterpret_cast<std::uint64_t>(view->view), descriptor.label);
    view->valid = true;
    return TextureView(std::move(view));
}

// The texture was valid when the view's own flag was set, so what remains to be asked is whether
// it has been destroyed since.
bool TextureView::is_valid() const {
    return state_ && state_->valid && state_->texture && !state_->texture->destroyed;
}

// The result shares the state the view was made from, so destroying it also invalidates the view.
// A view without a texture gives an empty handle.
Texture TextureView::texture() const { return state_ ? Texture(state_->texture) : Texture(); }

}  // namespace gpu
