/*
 * Each operation first checks its input against WebGPU's rules and reports a violation to the
 * device instead of throwing, leaving the work undone. Accepted command buffers go to the device
 * together, after which it gets a chance to retire finished work. Texture data is staged and its
 * copy recorded into the device's pending commands, while buffer data goes to a helper, so neither
 * write waits for the GPU here.
 */
#include "gpu/queue.hpp"

#include <fmt/format.h>

#include "gpu/detail.hpp"

namespace gpu {

namespace {

// Why a command buffer cannot run now, if it cannot.
std::optional<std::string> submit_rule(const CommandBuffer& buffer) {
    // Must come first, since the next line dereferences the state.
    if (!buffer.state()) return "an empty command buffer";
    const auto& state = *buffer.state();
    if (state.submitted) return fmt::format("command buffer {} was submitted before", detail::quoted(state.label));
    if (!state.valid) return fmt::format("command buffer {} is invalid", detail::quoted(state.label));
    // Checked at submission rather than during recording, because a buffer can be destroyed or
    // mapped between the two.
    for (const auto& used : state.buffers) {
        if (used->destroyed) return fmt::format("buffer {} is destroyed", detail::quoted(used->label));
        if (used->map_state != MapState::Unmapped) {
            return fmt::format("buffer {} is mapped or being mapped", detail::quoted(used->label));
        }
    }
    for (const auto& used : state.textures) {
        if (used->destroyed) return fmt::format("texture {} is destroyed", detail::quoted(used->descriptor.label));
        if (used->presented) return fmt::format("texture {} was presented", detail::quoted(used->descriptor.label));
    }
    return std::nullopt;
}

}  // namespace

void Queue::submit(std::span<const CommandBuffer> command_buffers) {
    std::vector<std::shared_ptr<detail::CommandBufferState>> states;
    for (const auto& buffer : command_buffers) {
        if (auto rule = submit_rule(buffer)) {
            // WebGPU runs none of a submission when one of its buffers is bad.
            device_->report(ErrorFilter::Validation, "submit: " + *rule);
            return;
        }
        states.push_back(buffer.state());
    }
    // The device's error carries its own type, which is passed on, as a failure here need not be a
    // validation error.
    if (auto submitted = device_->submit(std::move(states)); !submitted) {
        device_->report(submitted.error().type, "submit: " + submitted.error().message);
    }
    (void)device_->retire(false);
}

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) {
    std::optional<std::string> rule;
    // The chain stops at the first broken rule, so the later tests can rely on the buffer being
    // valid.
    if (!buffer.is_valid()) rule = "the buffer is invalid or destroyed";
    else if (!(buffer.usage() & BufferUsage::CopyDst)) rule = "the buffer lacks COPY_DST";
    else if (buffer.map_state() != MapState::Unmapped) rule = "the buffer is mapped";
    else if (offset % 4 != 0 || data.size() % 4 != 0) rule = "the offset and size must be multiples of 4";
    else if (offset > buffer.size() || data.size() > buffer.size() - offset) {
        // The offset is compared first so that the unsigned subtraction cannot wrap. With a size
        // of 16, 12 bytes at offset 8 fail because only 8 remain.
        rule = fmt::format("{} bytes at {} do not fit the buffer's {}", data.size(), offset, buffer.size());
    }
    if (rule) {
        // A default-made buffer has no state to take a label from.
        std::string label = buffer.state() ? buffer.label() : std::string{};
        device_->report(ErrorFilter::Validation, fmt::format("write_buffer {}: {}", detail::quoted(label), *rule));
        return;
    }
    detail::write_buffer(*device_, buffer.state(), offset, data);
}

void Queue::write_texture(const TexelCopyTextureInfo& destination, std::span<const std::uint8_t> data,
                          const TexelCopyBufferLayout& layout, const Extent3d& size) {
    std::string label = destination.texture.state() ? destination.texture.label() : std::string{};
    auto refuse = [&](const std::string& rule) {
        device_->report(ErrorFilter::Validation, fmt::format("write_texture {}: {}", detail::quoted(label), rule));
    };
    if (auto rule = detail::texture_copy_rule(destination, size, TextureUsage::CopyDst, true)) return refuse(*rule);
    // The source size goes in so that a layout reaching past the data is refused before anything
    // is staged.
    auto copy = detail::copy_layout(layout, destination.texture.format(), size, data.size(), false);
    if (!copy) return refuse(copy.error().message);
    // An empty copy is no error, and there is nothing to stage.
    if (copy->required == 0) return;

    // Only the bytes the copy needs are staged, starting at layout.offset. The region below
    // therefore uses the staging offset instead. subspan does not check its range, so the layout
    // must have been accepted first.
    const auto staged = device_->stage(data.subspan(layout.offset, copy->required));
    if (!staged) {
        device_->report(staged.error().type, "write_texture: " + staged.error().message);
        return;
    }
    VkCommandBuffer commands = device_->pending->commands;
    VkBufferImageCopy region = detail::copy_region(destination, *copy, staged->offset, size);
    // The image has to be in the general layout already, as no transition is recorded here.
    vkCmdCopyBufferToImage(commands, staged->buffer, destination.texture.state()->image, VK_IMAGE_LAYOUT_GENERAL, 1,
                           &region);
    // Makes the written texels visible to the commands that follow.
    detail::full_barrier(commands);
    // The copy runs after this call returns, so the texture state must stay alive even if the
    // caller drops its handle.
    device_->keep_pending(destination.texture.state());
}

}  // namespace gpu
