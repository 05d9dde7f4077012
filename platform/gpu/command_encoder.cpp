/*
 * Records copies into a Vulkan command buffer and tracks the bind groups of an open pass, checking
 * each request before any Vulkan call is made for it. A broken rule does not stop the caller: the
 * encoder stores the first message, and finish reports it and marks the command buffer invalid.
 * What a command uses is added to the recording, which shares ownership of it and moves into the
 * CommandBuffer at finish. An encoder without a recording is therefore a finished one, and its
 * state is tested for that before each use.
 */
#include "gpu/command_encoder.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "gpu/detail.hpp"

namespace gpu {

namespace detail {

// The first message wins and later ones are dropped. Nothing is reported from here; that waits for
// finish.
void EncoderState::invalidate(std::string message) {
    if (!error) error = std::move(message);
}

namespace {

// Whether `object` is new to the encoder `id`, which it then belongs to.
template <class State>
bool first_use(State& object, std::uint64_t id) {
    // An object remembers only the last encoder that used it. If encoders 5 and 6 take turns with
    // one buffer, 5 sees it as new again and lists it twice, which is harmless. It cannot be
    // missed, because finding 5 here means that encoder 5 has already listed it. Encoder ids must
    // therefore be unique.
    if (object.last_encoder.load(std::memory_order_relaxed) == id) return false;
    object.last_encoder.store(id, std::memory_order_relaxed);
    return true;
}

}  // namespace

void EncoderState::use_buffer(const std::shared_ptr<BufferState>& buffer) {
    // The recording is tested first, so that a finished encoder does not mark the buffer as its
    // own without listing it.
    if (!recording || !first_use(*buffer, id)) return;
    recording->buffers.push_back(buffer);
    recording->keep.push_back(buffer);
}

void EncoderState::use_group(const std::shared_ptr<BindGroupState>& group) {
    if (!recording || !first_use(*group, id)) return;
    recording->keep.push_back(group);
    // A group that was skipped above has had its buffers listed already, so returning early loses
    // none of them.
    for (const auto& buffer : group->buffers) use_buffer(buffer);
}

void EncoderState::use_texture(const std::shared_ptr<TextureState>& texture) {
    if (!recording) return;
    // There is no test for repeats here, unlike for buffers: a texture used by two copies is
    // listed twice, and whoever walks the list must cope with that.
    recording->textures.push_back(texture);
    recording->keep.push_back(texture);
}

void EncoderState::use(std::shared_ptr<void> object) {
    if (recording) recording->keep.push_back(std::move(object));
}

// Checks and binds the groups that changed since the last flush, and returns the broken rule, or
// nothing on success. All the checks come before the first bind, so a refusal binds nothing and
// leaves the dirty bits set for the next try. The mask and the sets array both hold eight groups,
// so a layout must not have more.
std::optional<std::string> flush_groups(PassState& pass, const PipelineLayoutState& layout,
                                        VkCommandBuffer commands, VkPipelineBindPoint point,
                                        const Limits& limits) {
    if (layout.layout != pass.bound_layout) {
        // Another pipeline layout makes every group dirty, because each has to be matched against
        // the new layout and bound with it.
        pass.dirty_groups = 0xFF;
        pass.bound_layout = layout.layout;
    }
    // A group that has not changed since it was bound was checked then,
    // against this same layout.
    for (std::size_t i = 0; i < layout.groups.size(); ++i) {
        if (!(pass.dirty_groups & (1u << i))) continue;
        const BoundGroup& bound = pass.groups[i];
        if (!bound.group) return fmt::format("bind group {} is not set", i);
        if (!same_layout(*bound.group->layout, *layout.groups[i])) {
            return fmt::format("bind group {} ({}) was made for layout {}, which does not match the pipeline's "
                               "group {} layout {}",
                               i, detail::quoted(bound.group->label), detail::quoted(bound.group->layout->label), i,
                               detail::quoted(layout.groups[i]->label));
        }
        const auto& dynamic = bound.group->dynamic;
        for (std::size_t k = 0; k < dynamic.size(); ++k) {
            std::uint64_t alignment = dynamic[k].storage ? limits.min_storage_buffer_offset_alignment
                                                         : limits.min_uniform_buffer_offset_alignment;
            // set_group has made sure that there is one offset for each dynamic binding, so k is
            // in range for both lists.
            std::uint64_t offset = bound.offsets[k];
            // The dynamic offset is added to the binding's own: a binding at 256 of size 64 with a
            // dynamic offset of 512 needs a buffer of at least 832 bytes.
            if (offset % alignment != 0 ||
                dynamic[k].offset + dynamic[k].size + offset > dynamic[k].buffer_size) {
                return fmt::format("bind group {}: dynamic offset {} is misaligned or runs past its buffer", i,
                                   offset);
            }
        }
    }
    // Runs of changed groups in one call each; a group with dynamic offsets
    // goes alone, so that no offsets need gathering.
    const std::size_t count = layout.groups.size();
    std::size_t i = 0;
    while (i < count) {
        if (!(pass.dirty_groups & (1u << i))) {
            ++i;
            continue;
        }
        std::array<VkDescriptorSet, 8> sets{};
        const std::vector<std::uint32_t>& offsets = pass.groups[i].offsets;
        std::size_t end = i;
        // With groups 0, 1 and 3 dirty and no dynamic offsets, the first call binds 0 and 1 and
        // the second binds 3. If group 1 had an offset, there would be three calls, one for each
        // group.
        do {
            sets[end - i] = pass.groups[end].group->set;
            pass.dirty_groups &= ~(1u << end);
            ++end;
        } while (offsets.empty() && end < count && (pass.dirty_groups & (1u << end)) &&
                 pass.groups[end].offsets.empty());
        vkCmdBindDescriptorSets(commands, point, layout.layout, static_cast<std::uint32_t>(i),
                                static_cast<std::uint32_t>(end - i), sets.data(),
                                static_cast<std::uint32_t>(offsets.size()), offsets.data());
        i = end;
    }
    return std::nullopt;
}

// Only notes the group in the pass; flush_groups checks it against the pipeline's layout and binds
// it later. So groups may be set before the pipeline is known, and one that is replaced before a
// flush costs no Vulkan call.
void set_group(EncoderState& encoder, std::uint32_t index, const BindGroup& group,
               std::span<const std::uint32_t> offsets) {
    if (!encoder.pass) return;
    const Limits& limits = encoder.device->limits;
    if (index >= limits.max_bind_groups) {
        encoder.invalidate(fmt::format("set_bind_group: index {} is above the limit of {}", index,
                                       limits.max_bind_groups));
        return;
    }
    if (!group.is_valid()) {
        encoder.invalidate(fmt::format("set_bind_group {}: the bind group is invalid", index));
        return;
    }
    const auto& state = group.state();
    if (offsets.size() != state->dynamic.size()) {
        encoder.invalidate(fmt::format("set_bind_group {}: {} dynamic offsets for {} dynamic bindings", index,
                                       offsets.size(), state->dynamic.size()));
        return;
    }
    BoundGroup& bound = encoder.pass->groups[index];
    // The same group with the same offsets again changes nothing.
    if (bound.group == state.get() && std::equal(offsets.begin(), offsets.end(), bound.offsets.begin(), bound.offsets.end())) {
        return;
    }
    // A bare pointer, kept alive by use_group below, which puts the group among the objects the
    // recording owns. That also makes the comparison above sound: while the group lives, no other
    // can have its address.
    bound.group = state.get();
    bound.offsets.assign(offsets.begin(), offsets.end());
    encoder.pass->dirty_groups |= 1u << index;
    encoder.use_group(state);
}

// Returns the rule that a copy region breaks on its texture side, or nothing if it may go ahead.
// from_buffer really marks the texture as the one written to: copy_texture_to_texture passes true
// for its destination too, so depth formats are refused there as well. Validity is tested first,
// since the rest reads the texture's state.
std::optional<std::string> texture_copy_rule(const TexelCopyTextureInfo& info, const Extent3d& size,
                                             std::uint32_t usage, bool from_buffer) {
    if (!info.texture.is_valid()) return "the texture is invalid or destroyed";
    const TextureDescriptor& t = info.texture.state()->descriptor;
    FormatInfo format = format_info(t.format);
    if (!(t.usage & usage)) {
        return fmt::format("texture {} lacks the {} usage", detail::quoted(t.label),
                           usage == TextureUsage::CopySrc ? "COPY_SRC" : "COPY_DST");
    }
    if (info.mip_level >= t.mip_level_count) {
        return fmt::format("mip level {} of a texture with {}", info.mip_level, t.mip_level_count);
    }
    if (info.aspect == TextureAspect::DepthOnly && !format.is_depth) return "the depth aspect of a colour texture";
    // Each level halves the size, rounding down but not below 1: a width of 65 is 8 at level 3,
    // and still 1 at level 7, where the shift gives 0.
    std::uint32_t width = std::max(1u, t.size.width >> info.mip_level);
    std::uint32_t height = std::max(1u, t.size.height >> info.mip_level);
    // Compressed levels are stored in whole blocks, so copies reach the
    // block-rounded size.
    std::uint32_t physical_width = (width + format.block_width - 1) / format.block_width * format.block_width;
    std::uint32_t physical_height = (height + format.block_height - 1) / format.block_height * format.block_height;
    if (info.origin.x % format.block_width != 0 || info.origin.y % format.block_height != 0 ||
        size.width % format.block_width != 0 || size.height % format.block_height != 0) {
        return fmt::format("the region is not a whole number of {}x{} blocks", format.block_width,
                           format.block_height);
    }
    // Each origin is compared before it is subtracted, so the unsigned difference cannot wrap. A
    // level 10 texels wide in 4-texel blocks has a physical width of 12: origin 8 with width 4
    // passes, while width 8 is refused because only 4 remain.
    if (info.origin.x > physical_width || size.width > physical_width - info.origin.x ||
        info.origin.y > physical_height || size.height > physical_height - info.origin.y ||
        info.origin.z > t.size.depth_or_array_layers ||
        size.depth_or_array_layers > t.size.depth_or_array_layers - info.origin.z) {
        return fmt::format("the region ({}, {}, {}) + {}x{}x{} is outside mip level {} of {}x{}x{}", info.origin.x,
                           info.origin.y, info.origin.z, size.width, size.height, size.depth_or_array_layers,
                           info.mip_level, width, height, t.size.depth_or_array_layers);
    }
    if (format.is_depth) {
        if (from_buffer) return fmt::format("{} cannot be written by copies", format_name(t.format));
        // Only width and height must be whole; the layers may still be a part of the texture, as
        // the range check above allows.
        if (info.origin.x != 0 || info.origin.y != 0 || size.width != width || size.height != height) {
            return "depth copies must cover the whole mip level";
        }
    }
    return std::nullopt;
}

// Checks how the rows lie in a buffer and works out how many bytes the copy needs. Sizes are
// counted in blocks and the divisions drop any remainder, so the region should have passed
// texture_copy_rule first. Without aligned_rows, neither the row stride nor the buffer offset has
// to be aligned.
Result<CopyLayout> copy_layout(const TexelCopyBufferLayout& layout, TextureFormat format, const Extent3d& size,
                               std::uint64_t available, bool aligned_rows) {
    FormatInfo info = format_info(format);
    std::uint64_t blocks_wide = size.width / info.block_width;
    std::uint64_t rows = size.height / info.block_height;
    std::uint64_t bytes_in_row = blocks_wide * info.block_bytes;
    std::uint64_t layers = size.depth_or_array_layers;
    auto refuse = [](std::string rule) { return fail(ErrorFilter::Validation, std::move(rule)); };
    if (layout.bytes_per_row) {
        if (aligned_rows && *layout.bytes_per_row % copy_bytes_per_row_alignment != 0) {
            return refuse(fmt::format("bytes_per_row {} is not a multiple of {}", *layout.bytes_per_row,
                                      copy_bytes_per_row_alignment));
        }
        if (*layout.bytes_per_row < bytes_in_row) {
            return refuse(fmt::format("bytes_per_row {} is below the {} bytes of a row", *layout.bytes_per_row,
                                      bytes_in_row));
        }
    } else if (rows > 1 || layers > 1) {
        return refuse("bytes_per_row is needed for more than one row");
    }
    if (layout.rows_per_image) {
        if (*layout.rows_per_image < rows) {
            return refuse(fmt::format("rows_per_image {} is below the {} rows copied", *layout.rows_per_image, rows));
        }
    } else if (layers > 1) {
        return refuse("rows_per_image is needed for more than one layer");
    }
    if (aligned_rows && layout.offset % info.block_bytes != 0) {
        return refuse(fmt::format("the buffer offset {} is not a multiple of {}", layout.offset, info.block_bytes));
    }
    CopyLayout result;
    result.bytes_per_row = layout.bytes_per_row.value_or(static_cast<std::uint32_t>(bytes_in_row));
    result.rows_per_image = layout.rows_per_image.value_or(static_cast<std::uint32_t>(rows));
    // An empty copy skips the sum, where layers - 1 or rows - 1 would wrap around. Its offset must
    // still lie within the buffer.
    if (blocks_wide != 0 && rows != 0 && layers != 0) {
        // The last row counts only the bytes it uses, not its full stride. Two rows of 65 RGBA8
        // texels at a stride of 512 need 512 + 260 = 772 bytes, not 1024.
        result.required = std::uint64_t{result.bytes_per_row} * result.rows_per_image * (layers - 1) +
                          std::uint64_t{result.bytes_per_row} * (rows - 1) + bytes_in_row;
    }
    // The offset is tested first so that the subtraction cannot wrap.
    if (layout.offset > available || result.required > available - layout.offset) {
        return refuse(fmt::format("the copy needs {} bytes from offset {}, but only {} are there", result.required,
                                  layout.offset, available));
    }
    return result;
}

VkBufferImageCopy copy_region(const TexelCopyTextureInfo& info, const CopyLayout& layout,
                              std::uint64_t buffer_offset, const Extent3d& size) {
    const TextureDescriptor& t = info.texture.state()->descriptor;
    FormatInfo format = format_info(t.format);
    std::uint32_t width = std::max(1u, t.size.width >> info.mip_level);
    std::uint32_t height = std::max(1u, t.size.height >> info.mip_level);
    VkBufferImageCopy region{};
    region.bufferOffset = buffer_offset;
    // Vulkan counts the row length in texels, not bytes: a stride of 512 with 4-byte texels gives
    // 128, and a stride of 256 with 8-byte blocks 4 texels wide gives 32 * 4 = 128 too.
    region.bufferRowLength = layout.bytes_per_row / format.block_bytes * format.block_width;
    region.bufferImageHeight = layout.rows_per_image * format.block_height;
    // The z origin and the depth select array layers, which is why the offset's z below is 0 and
    // the extent's depth is 1.
    region.imageSubresource = {vk_aspect(t.format), info.mip_level, info.origin.z, size.depth_or_array_layers};
    region.imageOffset = {static_cast<std::int32_t>(info.origin.x), static_cast<std::int32_t>(info.origin.y), 0};
    // Vulkan wants the texel size at the edge of a compressed level, not the
    // block-rounded one.
    region.imageExtent = {std::min(size.width, width - std::min(width, info.origin.x)),
                          std::min(size.height, height - std::min(height, info.origin.y)), 1};
    return region;
}

}  // namespace detail

namespace {

using detail::EncoderState;

// An encoder command is refused while a pass is open or after finish.
bool accepting(const std::shared_ptr<EncoderState>& encoder, const char* what) {
    if (!encoder) return false;
    if (!encoder->recording) {
        // This goes straight to the device, because no later finish will report a stored message.
        encoder->device->report(ErrorFilter::Validation, fmt::format("{}: the encoder is finished", what));
        return false;
    }
    if (encoder->pass) {
        encoder->invalidate(fmt::format("{}: a pass is open", what));
        return false;
    }
    return true;
}

bool empty(const Extent3d& size) {
    return size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0;
}

}  // namespace

CommandEncoder Device::create_command_encoder(const std::string& label) const {
    auto state = std::make_shared<EncoderState>();
    state->device = state_;
    // Relaxed order is enough: the id only has to be unique, and it orders no other memory.
    state->id = state_->next_encoder.fetch_add(1, std::memory_order_relaxed);
    auto commands = detail::begin_commands(state_->core, label);
    if (!commands) {
        state_->report(commands.error().type, commands.error().message);
        state->error = commands.error().message;
        // A failed start still yields an encoder with a recording, so later calls are accepted and
        // checked as usual. The stored error makes finish return an invalid command buffer, and
        // finish tests the Vulkan handle for null before ending it.
        auto spoiled = std::make_shared<detail::CommandBufferState>();
        spoiled->core = state_->core;
        spoiled->label = label;
        state->recording = std::move(spoiled);
    } else {
        state->recording = std::move(*commands);
    }
    return CommandEncoder(std::move(state));
}

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                                           const Buffer& destination, std::uint64_t destination_offset,
                                           std::uint64_t size) {
    if (!accepting(state_, "copy_buffer_to_buffer")) return;
    std::optional<std::string> rule;
    // The order of the chain matters: the later branches read the state of both buffers, so
    // validity comes first. The range test compares each offset before subtracting it, which keeps
    // a huge size from wrapping past the check.
    if (!source.is_valid() || !destination.is_valid()) rule = "a buffer is invalid or destroyed";
    else if (!(source.usage() & BufferUsage::CopySrc)) rule = "the source lacks COPY_SRC";
    else if (!(destination.usage() & BufferUsage::CopyDst)) rule = "the destination lacks COPY_DST";
    else if (source.state() == destination.state()) rule = "a buffer cannot be copied onto itself";
    else if (source_offset % 4 || destination_offset % 4 || size % 4) rule = "offsets and size must be multiples of 4";
    else if (source_offset > source.size() || size > source.size() - source_offset ||
             destination_offset > destination.size() || size > destination.size() - destination_offset) {
        rule = "the range runs past the end of a buffer";
    }
    if (rule) {
        state_->invalidate("copy_buffer_to_buffer: " + *rule);
        return;
    }
    // Empty copies stop only here, after the rules, so a bad request of size 0 is still an error.
    if (!state_->ok() || size == 0) return;
    VkBufferCopy region{source_offset, destination_offset, size};
    VkCommandBuffer commands = state_->recording->commands;
    vkCmdCopyBuffer(commands, source.state()->raw->buffer, destination.state()->raw->buffer, 1, &region);
    // Vulkan may overlap commands within one buffer, so each copy is followed by a barrier before
    // later commands touch the same memory.
    detail::full_barrier(commands);
    state_->use_buffer(source.state());
    state_->use_buffer(destination.state());
}

void CommandEncoder::copy_buffer_to_texture(const TexelCopyBufferInfo& source, const TexelCopyTextureInfo& destination,
                                            const Extent3d& size) {
    if (!accepting(state_, "copy_buffer_to_texture")) return;
    std::optional<std::string> rule;
    if (!source.buffer.is_valid()) rule = "the buffer is invalid or destroyed";
    else if (!(source.buffer.usage() & BufferUsage::CopySrc)) rule = "the buffer lacks COPY_SRC";
    else rule = detail::texture_copy_rule(destination, size, TextureUsage::CopyDst, true);
    if (rule) {
        state_->invalidate("copy_buffer_to_texture: " + *rule);
        return;
    }
    // This comes after the texture rule, which has made sure that the texture is valid and the
    // region is in whole blocks.
    auto layout = detail::copy_layout(source.layout, destination.texture.format(), size, source.buffer.size(), true);
    if (!layout) {
        state_->invalidate("copy_buffer_to_texture: " + layout.error().message);
        return;
    }
    if (!state_->ok() || empty(size)) return;
    VkBufferImageCopy region = detail::copy_region(destination, *layout, source.layout.offset, size);
    VkCommandBuffer commands = state_->recording->commands;
    // The image is named in the general layout and no transition is recorded here, so it must
    // already be in that layout when the copy runs.
    vkCmdCopyBufferToImage(commands, source.buffer.state()->raw->buffer, destination.texture.state()->image,
                           VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    detail::full_barrier(commands);
    state_->use_buffer(source.buffer.state());
    state_->use_texture(destination.texture.state());
}

void CommandEncoder::copy_texture_to_buffer(const TexelCopyTextureInfo& source, const TexelCopyBufferInfo& destination,
                                            const Extent3d& size) {
    if (!accepting(state_, "copy_texture_to_buffer")) return;
    std::optional<std::string> rule;
    // The compressed test reads the format before texture_copy_rule has run, so it checks validity
    // itself. An invalid texture falls through to that rule, which names the problem.
    if (!destination.buffer.is_valid()) rule = "the buffer is invalid or destroyed";
    else if (!(destination.buffer.usage() & BufferUsage::CopyDst)) rule = "the buffer lacks COPY_DST";
    else if (source.texture.is_valid() && format_info(source.texture.format()).is_compressed) {
        rule = "compressed textures cannot be copied into buffers";
    } else rule = detail::texture_copy_rule(source, size, TextureUsage::CopySrc, false);
    if (rule) {
        state_->invalidate("copy_texture_to_buffer: " + *rule);
        return;
    }
    auto layout = detail::copy_layout(destination.layout, source.texture.format(), size, destination.buffer.size(), true);
    if (!layout) {
        state_->invalidate("copy_texture_to_buffer: " + layout.error().message);
        return;
    }
    if (!state_->ok() || empty(size)) return;
    VkBufferImageCopy region = detail::copy_region(source, *layout, destination.layout.offset, size);
    VkCommandBuffer commands = state_->recording->commands;
    vkCmdCopyImageToBuffer(commands, source.texture.state()->image, VK_IMAGE_LAYOUT_GENERAL,
                           destination.buffer.state()->raw->buffer, 1, &region);
    detail::full_barrier(commands);
    state_->use_texture(source.texture.state());
    state_->use_buffer(destination.buffer.state());
}

void CommandEncoder::copy_texture_to_texture(const TexelCopyTextureInfo& source, const TexelCopyTextureInfo& destination,
                                             const Extent3d& size) {
    if (!accepting(state_, "copy_texture_to_texture")) return;
    auto rule = detail::texture_copy_rule(source, size, TextureUsage::CopySrc, false);
    if (!rule) rule = detail::texture_copy_rule(destination, size, TextureUsage::CopyDst, true);
    // Formats are compared by their linear_form, so two different formats that share one can be
    // copied to each other. The copy moves the bytes as they are, without converting them.
    if (!rule && linear_form(source.texture.format()) != linear_form(destination.texture.format())) {
        rule = "the formats differ";
    }
    // Two levels of one texture may be copied to each other, but within one level the copy is
    // refused even when the layers or regions are apart.
    if (!rule && source.texture.state() == destination.texture.state() && source.mip_level == destination.mip_level) {
        rule = "a level cannot be copied onto itself";
    }
    if (rule) {
        state_->invalidate("copy_texture_to_texture: " + *rule);
        return;
    }
    if (!state_->ok() || empty(size)) return;
    const auto& s = source.texture.state()->descriptor;
    const auto& d = destination.texture.state()->descriptor;
    // Trims a block-rounded size to the true edge of the source level, as copy_region does. The
    // subtraction cannot wrap: empty copies have returned, so at least one whole block follows the
    // origin, which puts the origin inside the level.
    std::uint32_t width = std::min(size.width, std::max(1u, s.size.width >> source.mip_level) - source.origin.x);
    std::uint32_t height = std::min(size.height, std::max(1u, s.size.height >> source.mip_level) - source.origin.y);
    VkImageCopy region{};
    region.srcSubresource = {detail::vk_aspect(s.format), source.mip_level, source.origin.z, size.depth_or_array_layers};
    region.srcOffset = {static_cast<std::int32_t>(source.origin.x), static_cast<std::int32_t>(source.origin.y), 0};
    region.dstSubresource = {detail::vk_aspect(d.format), destination.mip_level, destination.origin.z,
                             size.depth_or_array_layers};
    region.dstOffset = {static_cast<std::int32_t>(destination.origin.x), static_cast<std::int32_t>(destination.origin.y), 0};
    region.extent = {width, height, 1};
    VkCommandBuffer commands = state_->recording->commands;
    vkCmdCopyImage(commands, source.texture.state()->image, VK_IMAGE_LAYOUT_GENERAL, destination.texture.state()->image,
                   VK_IMAGE_LAYOUT_GENERAL, 1, &region);
    detail::full_barrier(commands);
    state_->use_texture(source.texture.state());
    state_->use_texture(destination.texture.state());
}

CommandBuffer CommandEncoder::finish() {
    if (!state_) return CommandBuffer();
    if (!state_->recording) {
        state_->device->report(ErrorFilter::Validation, "finish: the encoder is already finished");
        return CommandBuffer();
    }
    if (state_->pass) {
        state_->invalidate("finish: a pass is still open");
        // Rendering that has begun must be ended before the command buffer can be; a compute pass,
        // or one that has not begun, has none to end.
        if (state_->pass->began && !state_->pass->compute) vkCmdEndRendering(state_->recording->commands);
        state_->pass.reset();
    }
    // Moving the recording out is what marks the encoder as finished, so a second finish or a
    // later copy is reported instead of recorded.
    auto buffer = std::move(state_->recording);
    state_->recording.reset();
    if (buffer->commands != VK_NULL_HANDLE) vkEndCommandBuffer(buffer->commands);
    if (state_->error) {
        // The caller still gets a command buffer, but one whose is_valid is false. The device is
        // told here, once, with the first message that was stored.
        buffer->valid = false;
        state_->device->report(ErrorFilter::Validation,
                               fmt::format("command encoder {}: {}", detail::quoted(buffer->label), *state_->error));
    }
    return CommandBuffer(std::move(buffer));
}

// Submission makes a command buffer invalid too, so each one can be valid for a single submit
// only.
bool CommandBuffer::is_valid() const { return state_ && state_->valid && !state_->submitted; }

}  // namespace gpu
