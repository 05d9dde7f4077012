/*
 * Turns layout and group descriptors into Vulkan descriptor set layouts and descriptor sets, after
 * checking them against WebGPU's rules. A layout keeps its entries sorted by binding; a group
 * looks its own entries up there, checks each resource, and then builds a pool for exactly one set
 * and writes it. A broken rule or a failed Vulkan call is reported through the device state, and
 * the caller still gets a handle, whose is_valid() is false. The `valid` flag is set as the last
 * step, so it stands for a fully built object.
 */
#include "gpu/bind_group.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "gpu/detail.hpp"

namespace gpu {

namespace detail {

// The handle is null for a layout that was refused or could not be created, and then there is
// nothing to destroy.
BindGroupLayoutState::~BindGroupLayoutState() {
    if (layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(core->device, layout, nullptr);
}

// A linear search that returns null for an unknown binding. The pointer leads into `entries`, so
// it lasts only as long as that vector is left alone.
const BindGroupLayoutEntry* BindGroupLayoutState::find(std::uint32_t binding) const {
    for (const auto& entry : entries) {
        if (entry.binding == binding) return &entry;
    }
    return nullptr;
}

// Two layouts match when their entries are equal, even if they were created apart. The comparison
// goes position by position, so it relies on create_bind_group_layout having sorted both lists;
// labels do not count.
bool same_layout(const BindGroupLayoutState& a, const BindGroupLayoutState& b) {
    return &a == &b || a.entries == b.entries;
}

// Destroying the pool also frees the one set taken from it, so the set needs no call of its own.
// This body runs before the members, `resources` among them, are released.
BindGroupState::~BindGroupState() {
    if (pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(core->device, pool, nullptr);
}

}  // namespace detail

namespace {

using detail::BindGroupLayoutState;
using detail::BindGroupState;

// Layout creation, pool sizes and descriptor writes all take their type from here, which keeps the
// three in agreement, as Vulkan demands. Storage and ReadOnlyStorage share one descriptor type,
// since Vulkan does not tell them apart at this level. Textures and samplers are separate
// descriptors, not combined ones.
VkDescriptorType vk_type(const BindGroupLayoutEntry& entry) {
    if (auto* buffer = std::get_if<BufferBindingLayout>(&entry.type)) {
        if (buffer->type == BufferBindingType::Uniform) {
            return buffer->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC
                                              : VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        }
        return buffer->has_dynamic_offset ? VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC
                                          : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    }
    if (std::holds_alternative<SamplerBindingLayout>(entry.type)) return VK_DESCRIPTOR_TYPE_SAMPLER;
    return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
}

// Returns the first rule the entries break, as text for the error message, or nothing when they
// pass. The caller passes them sorted, so the lowest offending binding is the one named.
std::optional<std::string> layout_rule(const std::vector<BindGroupLayoutEntry>& entries,
                                       const Limits& limits) {
    std::set<std::uint32_t> seen;
    std::uint32_t dynamic_uniform = 0;
    std::uint32_t dynamic_storage = 0;
    constexpr std::uint32_t all_stages = ShaderStage::Vertex | ShaderStage::Fragment | ShaderStage::Compute;
    for (const auto& entry : entries) {
        if (!seen.insert(entry.binding).second) return fmt::format("binding {} appears twice", entry.binding);
        // The limit is a count, so with a limit of 1000 the highest binding accepted is 999.
        if (entry.binding >= limits.max_bindings_per_bind_group) {
            return fmt::format("binding {} is above the limit of {}", entry.binding,
                               limits.max_bindings_per_bind_group);
        }
        if (entry.visibility & ~all_stages) return fmt::format("binding {} has unknown stages", entry.binding);
        if (auto* buffer = std::get_if<BufferBindingLayout>(&entry.type)) {
            // Read-only storage counts as storage here, as it uses the same dynamic descriptor
            // type. Only the buffers of this one layout are added up, though the limits are set
            // per pipeline layout.
            if (buffer->has_dynamic_offset) {
                (buffer->type == BufferBindingType::Uniform ? dynamic_uniform : dynamic_storage) += 1;
            }
            // Only writable storage is refused; ReadOnlyStorage stays open to the vertex stage.
            if (buffer->type == BufferBindingType::Storage && (entry.visibility & ShaderStage::Vertex)) {
                return fmt::format("binding {}: a writable storage buffer cannot be seen by the vertex stage",
                                   entry.binding);
            }
        }
        if (auto* texture = std::get_if<TextureBindingLayout>(&entry.type); texture && texture->multisampled) {
            return fmt::format("binding {}: multisampled textures are not offered", entry.binding);
        }
    }
    if (dynamic_uniform > limits.max_dynamic_uniform_buffers_per_pipeline_layout ||
        dynamic_storage > limits.max_dynamic_storage_buffers_per_pipeline_layout) {
        return "too many buffers with dynamic offsets";
    }
    return std::nullopt;
}

// Whether a view can be bound where a layout entry expects a texture.
std::optional<std::string> texture_fits(const TextureBindingLayout& want, const detail::TextureViewState& view) {
    // The checks run from usage to dimension to sample type, and the first mismatch becomes the
    // message, so a view with several faults is reported for the earliest.
    FormatInfo info = format_info(view.format);
    if (!(view.texture->descriptor.usage & TextureUsage::TextureBinding)) {
        return "its texture lacks the TEXTURE_BINDING usage";
    }
    if (view.dimension != want.view_dimension) return "its view dimension differs from the layout's";
    switch (want.sample_type) {
    case TextureSampleType::Float:
        // Depth formats are turned away even if they count as filterable; they have to be declared
        // as Depth or UnfilterableFloat.
        if (!info.filterable || info.is_depth) {
            return fmt::format("{} is not a filterable float format", format_name(view.format));
        }
        break;
    // Accepts whatever format the view has, depth included.
    case TextureSampleType::UnfilterableFloat: break;
    case TextureSampleType::Depth:
        if (!info.is_depth) return fmt::format("{} is not a depth format", format_name(view.format));
        break;
    case TextureSampleType::Sint:
    // No format is looked up here: a layout that asks for integer samples can be created, but
    // every view offered to it is refused.
    case TextureSampleType::Uint: return fmt::format("{} is not an integer format", format_name(view.format));
    }
    return std::nullopt;
}

// A Filtering slot also takes a sampler that does not filter, while a NonFiltering slot takes
// nothing else. Comparison samplers fit only the Comparison slot, and that slot fits only them.
std::optional<std::string> sampler_fits(SamplerBindingType want, const detail::SamplerState& sampler) {
    switch (want) {
    case SamplerBindingType::Filtering:
        if (sampler.comparison) return "a comparison sampler where a filtering one is expected";
        break;
    case SamplerBindingType::NonFiltering:
        if (sampler.comparison || sampler.filtering) return "a filtering or comparison sampler where a non-filtering one is expected";
        break;
    case SamplerBindingType::Comparison:
        if (!sampler.comparison) return "a plain sampler where a comparison sampler is expected";
        break;
    }
    return std::nullopt;
}

}  // namespace

// Checks the entries before any Vulkan call, then creates the set layout. Each failure is reported
// and gives back a handle that holds the label and entries but is not valid, so a later
// create_bind_group can refuse it with a message of its own.
BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const {
    auto state = std::make_shared<BindGroupLayoutState>();
    state->core = state_->core;
    state->label = descriptor.label;
    state->entries = descriptor.entries;
    // The sorted order is what same_layout compares and what layout_rule walks. Entries given as
    // 2, 0, 1 and as 0, 1, 2 thus make equal layouts.
    std::sort(state->entries.begin(), state->entries.end(),
              [](const auto& a, const auto& b) { return a.binding < b.binding; });
    if (auto rule = layout_rule(state->entries, state_->limits)) {
        state_->report(ErrorFilter::Validation, fmt::format("create_bind_group_layout {}: {}",
                                                            detail::quoted(descriptor.label), *rule));
        return BindGroupLayout(std::move(state));
    }
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (const auto& entry : state->entries) {
        VkDescriptorSetLayoutBinding binding{};
        binding.binding = entry.binding;
        binding.descriptorType = vk_type(entry);
        binding.descriptorCount = 1;
        // WebGPU's visibility is checked against the shaders by the layer;
        // Vulkan sees every stage so that no stage mismatch reaches it.
        binding.stageFlags = VK_SHADER_STAGE_ALL;
        bindings.push_back(binding);
        // Counts the buffers that take an offset when the group is bound.
        if (auto* buffer = std::get_if<BufferBindingLayout>(&entry.type); buffer && buffer->has_dynamic_offset) {
            state->dynamic_count += 1;
        }
    }
    VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    info.bindingCount = static_cast<std::uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    if (vkCreateDescriptorSetLayout(state_->core->device, &info, nullptr, &state->layout) != VK_SUCCESS) {
        // A failed create call may leave the handle undefined, and the destructor destroys
        // whatever is not null.
        state->layout = VK_NULL_HANDLE;
        state_->report(ErrorFilter::OutOfMemory, "create_bind_group_layout: the layout could not be made");
        return BindGroupLayout(std::move(state));
    }
    state_->core->name(VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, reinterpret_cast<std::uint64_t>(state->layout),
                       descriptor.label);
    state->valid = true;
    return BindGroupLayout(std::move(state));
}

bool BindGroupLayout::is_valid() const { return state_ && state_->valid; }

// Works in two passes over the entries: the first only checks, the second fills the descriptor
// writes and can therefore use each resource without testing it again. The pool and the set are
// made in between, so a refused group costs no Vulkan object.
BindGroup Device::create_bind_group(const BindGroupDescriptor& descriptor) const {
    auto state = std::make_shared<BindGroupState>();
    state->core = state_->core;
    state->label = descriptor.label;
    state->layout = descriptor.layout.state();
    // Reports the rule under the group's label and hands back the unfinished state. It copies
    // `state` instead of moving it, and `valid` has not been set at any point where it is called.
    auto refuse = [&](const std::string& rule) {
        state_->report(ErrorFilter::Validation,
                       fmt::format("create_bind_group {}: {}", detail::quoted(descriptor.label), rule));
        return BindGroup(state);
    };
    // Must come first: a default-made layout has no state, and the next line dereferences it.
    if (!descriptor.layout.is_valid()) return refuse("the layout is invalid");
    const BindGroupLayoutState& layout = *state->layout;
    // Equal counts, together with the checks below that each binding is in the layout and none is
    // given twice, prove that every layout binding is filled exactly once. Without the count, a
    // missing entry would leave a descriptor unwritten.
    if (descriptor.entries.size() != layout.entries.size()) {
        return refuse(fmt::format("{} entries for a layout of {}", descriptor.entries.size(), layout.entries.size()));
    }

    // Checks first, so that no descriptor write ever sees a bad resource.
    std::set<std::uint32_t> seen;
    for (const auto& entry : descriptor.entries) {
        const BindGroupLayoutEntry* want = layout.find(entry.binding);
        if (!want) return refuse(fmt::format("binding {} is not in the layout", entry.binding));
        if (!seen.insert(entry.binding).second) return refuse(fmt::format("binding {} is given twice", entry.binding));
        std::string at = fmt::format("binding {}: ", entry.binding);
        if (auto* buffer_want = std::get_if<BufferBindingLayout>(&want->type)) {
            auto* given = std::get_if<BufferBinding>(&entry.resource);
            if (!given) return refuse(at + "the layout expects a buffer");
            if (!given->buffer.is_valid()) return refuse(at + "the buffer is invalid or destroyed");
            const auto& buffer = *given->buffer.state();
            bool uniform = buffer_want->type == BufferBindingType::Uniform;
            // Storage and ReadOnlyStorage both ask for the same STORAGE usage, and they share the
            // alignment and size limits below as well.
            std::uint32_t usage = uniform ? BufferUsage::Uniform : BufferUsage::Storage;
            if (!(buffer.usage & usage)) {
                return refuse(at + fmt::format("buffer {} lacks the {} usage", detail::quoted(buffer.label),
                                               uniform ? "UNIFORM" : "STORAGE"));
            }
            std::uint64_t alignment = uniform ? state_->limits.min_uniform_buffer_offset_alignment
                                              : state_->limits.min_storage_buffer_offset_alignment;
            if (given->offset % alignment != 0) {
                return refuse(at + fmt::format("the offset {} is not a multiple of {}", given->offset, alignment));
            }
            // Comes before the size is worked out, because the values are unsigned and
            // `buffer.size - given->offset` would wrap round for an offset past the end.
            if (given->offset > buffer.size) return refuse(at + "the offset is past the end of the buffer");
            // For a 512-byte buffer bound at offset 256, whole_size becomes 256, while an explicit
            // 512 exceeds the 256 bytes left and is refused. An offset equal to the buffer's size
            // leaves 0 bytes and is refused too. Comparing with the remainder also avoids adding
            // offset and size, which could overflow.
            std::uint64_t size = given->size == whole_size ? buffer.size - given->offset : given->size;
            if (size == 0 || size > buffer.size - given->offset) {
                return refuse(at + fmt::format("the range {}+{} does not fit the buffer's {} bytes", given->offset,
                                               size, buffer.size));
            }
            std::uint64_t max = uniform ? state_->limits.max_uniform_buffer_binding_size
                                        : state_->limits.max_storage_buffer_binding_size;
            if (size > max) return refuse(at + fmt::format("{} bytes are above the binding limit of {}", size, max));
            if (!uniform && size % 4 != 0) return refuse(at + "a storage binding's size must be a multiple of 4");
            // A minimum of 0 lets every size through.
            if (size < buffer_want->min_binding_size) {
                return refuse(at + fmt::format("{} bytes are below the layout's minimum of {}", size,
                                               buffer_want->min_binding_size));
            }
        } else if (auto* sampler_want = std::get_if<SamplerBindingLayout>(&want->type)) {
            auto* given = std::get_if<Sampler>(&entry.resource);
            if (!given) return refuse(at + "the layout expects a sampler");
            if (!given->is_valid()) return refuse(at + "the sampler is invalid");
            if (auto why = sampler_fits(sampler_want->type, *given->state())) return refuse(at + *why);
        } else {
            auto* given = std::get_if<TextureView>(&entry.resource);
            if (!given) return refuse(at + "the layout expects a texture view");
            if (!given->is_valid()) return refuse(at + "the texture view is invalid");
            // The layout's variant has three kinds and the first two are handled above, so this
            // std::get cannot throw.
            if (auto why = texture_fits(std::get<TextureBindingLayout>(want->type), *given->state())) {
                return refuse(at + *why);
            }
        }
    }

    std::vector<VkDescriptorPoolSize> sizes;
    // Adds up the descriptors by type, so the pool holds just what one set of this layout uses.
    // Two uniform buffers and a sampler give two sizes, with counts 2 and 1. The search is linear
    // because there are only a few types.
    for (const auto& entry : layout.entries) {
        VkDescriptorType type = vk_type(entry);
        auto it = std::find_if(sizes.begin(), sizes.end(), [&](const auto& s) { return s.type == type; });
        if (it == sizes.end()) sizes.push_back({type, 1});
        else it->descriptorCount += 1;
    }
    VkDevice device = state_->core->device;
    VkDescriptorPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    pool_info.maxSets = 1;
    pool_info.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    pool_info.pPoolSizes = sizes.data();
    if (vkCreateDescriptorPool(device, &pool_info, nullptr, &state->pool) != VK_SUCCESS) {
        // Keeps the destructor from destroying a handle that was never made.
        state->pool = VK_NULL_HANDLE;
        state_->report(ErrorFilter::OutOfMemory, "create_bind_group: no descriptor pool could be made");
        return BindGroup(std::move(state));
    }
    VkDescriptorSetAllocateInfo set_info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    set_info.descriptorPool = state->pool;
    set_info.descriptorSetCount = 1;
    set_info.pSetLayouts = &layout.layout;
    // On failure the pool is already stored in `state`, so the destructor cleans it up when the
    // invalid group goes away.
    if (vkAllocateDescriptorSets(device, &set_info, &state->set) != VK_SUCCESS) {
        state_->report(ErrorFilter::OutOfMemory, "create_bind_group: no descriptor set could be made");
        return BindGroup(std::move(state));
    }

    // Sized in full beforehand, because each write stores a pointer to its element and the
    // pointers are read only in vkUpdateDescriptorSets. Growing the vectors with push_back could
    // move the elements and leave earlier writes dangling. Each entry uses the slot of its own
    // index in one of the two vectors, and the other slot stays unused.
    std::vector<VkDescriptorBufferInfo> buffer_infos(descriptor.entries.size());
    std::vector<VkDescriptorImageInfo> image_infos(descriptor.entries.size());
    std::vector<VkWriteDescriptorSet> writes;
    std::vector<std::pair<std::uint32_t, detail::DynamicBinding>> dynamic;
    for (std::size_t i = 0; i < descriptor.entries.size(); ++i) {
        const auto& entry = descriptor.entries[i];
        const BindGroupLayoutEntry& want = *layout.find(entry.binding);
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstSet = state->set;
        write.dstBinding = entry.binding;
        write.descriptorCount = 1;
        write.descriptorType = vk_type(want);
        if (auto* given = std::get_if<BufferBinding>(&entry.resource)) {
            const auto& buffer = given->buffer.state();
            // The same resolution of whole_size as in the checks, since Vulkan is given the real
            // byte count.
            std::uint64_t size = given->size == whole_size ? buffer->size - given->offset : given->size;
            buffer_infos[i] = {buffer->raw->buffer, given->offset, size};
            write.pBufferInfo = &buffer_infos[i];
            state->resources.push_back(buffer);
            state->buffers.push_back(buffer);
            const auto& buffer_want = std::get<BufferBindingLayout>(want.type);
            // Notes the buffer's size, the base offset, the bound size and whether it is storage.
            // The binding number goes along only for the sort below.
            if (buffer_want.has_dynamic_offset) {
                dynamic.push_back({entry.binding, {buffer->size, given->offset, size,
                                                   buffer_want.type != BufferBindingType::Uniform}});
            }
        } else if (auto* sampler = std::get_if<Sampler>(&entry.resource)) {
            image_infos[i].sampler = sampler->state()->sampler;
            write.pImageInfo = &image_infos[i];
            state->resources.push_back(sampler->state());
        } else {
            const auto& view = std::get<TextureView>(entry.resource).state();
            image_infos[i].imageView = view->view;
            // The descriptor promises this layout to Vulkan, so the image has to be in GENERAL
            // whenever a shader reads it through the group.
            image_infos[i].imageLayout = VK_IMAGE_LAYOUT_GENERAL;
            write.pImageInfo = &image_infos[i];
            state->resources.push_back(view);
        }
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    // The entries may come in any order, but Vulkan takes dynamic offsets in order of binding
    // number. Bindings given as 4 and then 1 are stored as 1, 4, so the first offset belongs to
    // binding 1.
    std::sort(dynamic.begin(), dynamic.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [binding, info] : dynamic) state->dynamic.push_back(info);
    // The layout joins the buffers, samplers and views gathered above, so `resources` covers
    // everything the set was built from.
    state->resources.push_back(state->layout);
    state_->core->name(VK_OBJECT_TYPE_DESCRIPTOR_SET, reinterpret_cast<std::uint64_t>(state->set), descriptor.label);
    state->valid = true;
    return BindGroup(std::move(state));
}

bool BindGroup::is_valid() const { return state_ && state_->valid; }

}  // namespace gpu
