/*
 * Turns a sampler description into a Vulkan sampler held by shared state. The description is
 * checked first, then translated field by field, and the state is marked valid only once Vulkan
 * has made the handle. A failure is reported to the device and still returns a Sampler, so callers
 * learn of it through is_valid and not through a null result.
 */
#include "gpu/sampler.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "gpu/detail.hpp"

namespace gpu {

namespace detail {

// A state whose creation was refused or failed arrives here with a null handle and has nothing to
// destroy.
SamplerState::~SamplerState() {
    if (sampler != VK_NULL_HANDLE) vkDestroySampler(core->device, sampler, nullptr);
}

}  // namespace detail

namespace {

VkSamplerAddressMode vk_address(AddressMode mode) {
    switch (mode) {
    case AddressMode::ClampToEdge: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    case AddressMode::Repeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::MirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new mode is not handled.
    return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
}

VkFilter vk_filter(FilterMode mode) {
    return mode == FilterMode::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

}  // namespace

Sampler Device::create_sampler(const SamplerDescriptor& d) const {
    auto state = std::make_shared<detail::SamplerState>();
    state->core = state_->core;
    state->comparison = d.compare.has_value();
    // One linear filter is enough to count as filtering, while anisotropy below needs all three to
    // be linear.
    state->filtering = d.mag_filter == FilterMode::Linear || d.min_filter == FilterMode::Linear ||
                       d.mipmap_filter == FilterMode::Linear;
    std::optional<std::string> rule;
    bool all_linear = d.mag_filter == FilterMode::Linear && d.min_filter == FilterMode::Linear &&
                      d.mipmap_filter == FilterMode::Linear;
    // The negated comparison also refuses NaN, which `lod_min_clamp < 0` would let through.
    if (!(d.lod_min_clamp >= 0.0f)) rule = fmt::format("lod_min_clamp {} is below 0", d.lod_min_clamp);
    else if (!(d.lod_max_clamp >= d.lod_min_clamp)) rule = "lod_max_clamp is below lod_min_clamp";
    else if (d.max_anisotropy == 0) rule = "max_anisotropy is 0";
    else if (d.max_anisotropy > 1 && !all_linear) rule = "anisotropy above 1 needs all filters linear";
    if (rule) {
        state_->report(ErrorFilter::Validation,
                       fmt::format("create_sampler {}: {}", detail::quoted(d.label), *rule));
        return Sampler(std::move(state));
    }
    VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = vk_filter(d.mag_filter);
    info.minFilter = vk_filter(d.min_filter);
    info.mipmapMode = d.mipmap_filter == FilterMode::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                            : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = vk_address(d.address_mode_u);
    info.addressModeV = vk_address(d.address_mode_v);
    info.addressModeW = vk_address(d.address_mode_w);
    // A request for 16 on a device that offers 8 becomes 8. If the result is 1 or less, anisotropy
    // is switched off and the value passed on is held at 1.
    float anisotropy = std::min<float>(d.max_anisotropy, state_->max_anisotropy);
    info.anisotropyEnable = anisotropy > 1.0f ? VK_TRUE : VK_FALSE;
    info.maxAnisotropy = std::max(anisotropy, 1.0f);
    info.compareEnable = d.compare ? VK_TRUE : VK_FALSE;
    // Vulkan ignores the operation when comparison is off, so Always merely fills the field.
    info.compareOp = detail::vk_compare(d.compare.value_or(CompareFunction::Always));
    info.minLod = d.lod_min_clamp;
    info.maxLod = d.lod_max_clamp;
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    if (vkCreateSampler(state_->core->device, &info, nullptr, &state->sampler) != VK_SUCCESS) {
        // The handle's value is not to be relied on after a failure, and the destructor would
        // destroy anything that is not null.
        state->sampler = VK_NULL_HANDLE;
        state_->report(ErrorFilter::OutOfMemory,
                       fmt::format("create_sampler {}: the sampler could not be made", detail::quoted(d.label)));
        return Sampler(std::move(state));
    }
    state_->core->name(VK_OBJECT_TYPE_SAMPLER, reinterpret_cast<std::uint64_t>(state->sampler), d.label);
    state->valid = true;
    return Sampler(std::move(state));
}

bool Sampler::is_valid() const { return state_ && state_->valid; }

}  // namespace gpu
