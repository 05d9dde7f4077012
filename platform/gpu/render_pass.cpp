// Render passes: checked at the boundary, recorded straight into Vulkan's
// dynamic rendering. A rule broken inside a pass spoils the encoder (its
// `finish` reports it) and nothing further is recorded.

#include <fmt/format.h>

#include "gpu/command_encoder.hpp"
#include "gpu/detail.hpp"

namespace gpu {

namespace {

using detail::EncoderState;
using detail::PassState;

// Filled in by attachment_size after mip scaling, so these are the texels of the chosen mip level
// and not the size of the whole texture.
struct Attachment {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size of a view that can be drawn into, or the rule it breaks.
Result<Attachment> attachment_size(const TextureView& view, bool depth) {
    // This test has to come first: the lines below dereference the view's state and its texture.
    if (!view.is_valid()) return fail(ErrorFilter::Validation, "the view is invalid or its texture destroyed");
    const auto& state = *view.state();
    const TextureDescriptor& t = state.texture->descriptor;
    if (!(t.usage & TextureUsage::RenderAttachment)) {
        return fail(ErrorFilter::Validation,
                    fmt::format("texture {} lacks the RENDER_ATTACHMENT usage", detail::quoted(t.label)));
    }
    // begin_render_pass relies on this rule when it sets layerCount to 1 and takes one width and
    // height for each view.
    if (state.mip_level_count != 1 || state.array_layer_count != 1) {
        return fail(ErrorFilter::Validation, "an attachment view covers exactly one mip level and one layer");
    }
    // One comparison catches both mistakes, a depth format used as a colour attachment and a
    // colour format used as the depth attachment.
    if (format_info(state.format).is_depth != depth) {
        return fail(ErrorFilter::Validation, fmt::format("{} cannot be a {} attachment", format_name(state.format),
                                                         depth ? "depth" : "colour"));
    }
    // Each mip level halves the size, rounding down, but never below one texel. A 4x1 texture at
    // level 1 gives 4 >> 1 = 2 and 1 >> 1 = 0, which is raised to 1, so the attachment is 2x1.
    return Attachment{std::max(1u, t.size.width >> state.base_mip_level),
                      std::max(1u, t.size.height >> state.base_mip_level)};
}

// Any operation other than Clear loads, so the earlier contents are kept unless clearing was asked
// for.
VkAttachmentLoadOp vk_load(LoadOp op) {
    return op == LoadOp::Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
}

// DONT_CARE leaves the attachment's contents undefined after the pass, so nothing may read them
// until they are written again.
VkAttachmentStoreOp vk_store(StoreOp op) {
    return op == StoreOp::Store ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
}

// WebGPU's clip space has +y up; Vulkan's has +y down. A viewport of
// negative height flips it back.
VkViewport flipped(float x, float y, float width, float height, float min_depth, float max_depth) {
    // The origin moves to the bottom edge and the height turns negative. For y = 0 and height =
    // 600 Vulkan gets y = 600 and height = -600, so clip-space y = +1 lands on row 0, the top.
    return VkViewport{x, y + height, width, -height, min_depth, max_depth};
}

// The guard at the head of the pass's methods. It is false for an empty handle, after the pass has
// been closed, and while the encoder's open pass is a compute pass, so calls in those states do
// nothing and report nothing.
bool recording(const std::shared_ptr<EncoderState>& encoder) {
    return encoder && encoder->pass && !encoder->pass->compute;
}

// Whether the pipeline's outputs are what the pass draws into.
std::optional<std::string> targets_rule(const detail::RenderPipelineState& pipeline, const PassState& pass) {
    // The lists are compared element by element, so the order of the targets matters as well as
    // their number. The message gives only the counts, which may be equal when just a format
    // differs.
    if (pipeline.color_formats != pass.color_formats) {
        return fmt::format("pipeline {} writes {} colour targets of other formats than the pass's {}",
                           detail::quoted(pipeline.label), pipeline.color_formats.size(), pass.color_formats.size());
    }
    if (pipeline.depth_format != pass.depth_format) {
        return fmt::format("pipeline {} and the pass disagree on the depth attachment", detail::quoted(pipeline.label));
    }
    if (pipeline.depth_write && pass.depth_read_only) {
        return fmt::format("pipeline {} writes depth into a read-only depth attachment", detail::quoted(pipeline.label));
    }
    return std::nullopt;
}

// The bytes a draw reads from each vertex buffer must be there.
std::optional<std::string> vertex_range_rule(const PassState& pass, std::uint64_t vertices_end,
                                             std::uint64_t instances_end, bool indexed) {
    const auto& buffers = pass.render_pipeline->buffers;
    for (std::size_t slot = 0; slot < buffers.size(); ++slot) {
        const auto& bound = pass.vertex_buffers[slot];
        // This stands before the skip for indexed draws, so a buffer the pipeline declares must be
        // set even when its range is not measured.
        if (!bound.buffer) return fmt::format("vertex buffer {} is not set", slot);
        const VertexBufferLayout& layout = buffers[slot];
        bool per_instance = layout.step_mode == VertexStepMode::Instance;
        // Indexed draws reach vertices through the indices; robust buffer
        // access keeps those reads inside the buffer.
        if (indexed && !per_instance) continue;
        // Both ends are first + count, not the bare count, so elements skipped at the front still
        // have to fit in the buffer.
        std::uint64_t count = per_instance ? instances_end : vertices_end;
        // The furthest byte an attribute reaches within one element. Attributes of 12 bytes at
        // offset 0 and 8 bytes at offset 12 give 20.
        std::uint64_t last_end = 0;
        for (const auto& attribute : layout.attributes) {
            last_end = std::max(last_end, attribute.offset + vertex_format_size(attribute.format));
        }
        // A count of zero would wrap around in count - 1 below, and a layout without attributes
        // reads nothing.
        if (count == 0 || last_end == 0) continue;
        // The last element needs only its attributes, not a whole stride. With 3 vertices, a
        // stride of 24 and attributes ending at 20, the draw needs 2 * 24 + 20 = 68 bytes, not 72.
        std::uint64_t needed = (count - 1) * layout.array_stride + last_end;
        if (needed > bound.size) {
            return fmt::format("the draw reads {} bytes of vertex buffer {}, which holds {}", needed, slot, bound.size);
        }
    }
    return std::nullopt;
}

}  // namespace

// Checks the attachments first, then fills in the Vulkan structures, and records only if the
// encoder is still sound. The new PassState is built locally and moved into the encoder at the
// end; the returned RenderPass shares the encoder and works on that state.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& descriptor) {
    // A RenderPass without an encoder accepts every call and does nothing, so the caller need not
    // test for this case.
    if (!state_) return RenderPass();
    if (!state_->recording) {
        // A finished encoder has no later `finish` to carry the message, so it goes straight to
        // the device.
        state_->device->report(ErrorFilter::Validation, "begin_render_pass: the encoder is finished");
        return RenderPass();
    }
    if (state_->pass) {
        // The handle returned here is empty on purpose: one sharing the encoder would close the
        // pass that is already open when it is destroyed.
        state_->invalidate("begin_render_pass: a pass is already open");
        return RenderPass();
    }
    PassState pass;
    pass.label = descriptor.label;
    std::optional<std::string> rule;
    std::optional<Attachment> size;
    // The first attachment fixes the size and the later ones, depth included, must match it
    // exactly.
    auto check_size = [&](const Attachment& a) {
        if (!size) size = a;
        else if (size->width != a.width || size->height != a.height) rule = "the attachments differ in size";
    };
    if (descriptor.color_attachments.size() > state_->device->limits.max_color_attachments) {
        rule = fmt::format("{} colour attachments are above the limit", descriptor.color_attachments.size());
    }
    // The loop stops at the first broken rule, so that is the one reported, and it does not run at
    // all when the attachment count is above the limit.
    for (std::size_t i = 0; !rule && i < descriptor.color_attachments.size(); ++i) {
        auto a = attachment_size(descriptor.color_attachments[i].view, false);
        if (!a) rule = fmt::format("colour attachment {}: {}", i, a.error().message);
        else check_size(*a);
        // Formats are kept in attachment order because targets_rule compares them with the
        // pipeline's list by position.
        if (!rule) pass.color_formats.push_back(descriptor.color_attachments[i].view.state()->format);
    }
    if (!rule && descriptor.depth_stencil_attachment) {
        auto a = attachment_size(descriptor.depth_stencil_attachment->view, true);
        if (!a) rule = "depth attachment: " + a.error().message;
        else check_size(*a);
        if (!rule) {
            pass.depth_format = descriptor.depth_stencil_attachment->view.state()->format;
            pass.depth_read_only = descriptor.depth_stencil_attachment->depth_read_only;
        }
    }
    // The size comes from the attachments alone, so without one there would be no area to draw
    // into.
    if (!rule && !size) rule = "the pass has no attachments";
    if (rule) {
        state_->invalidate(fmt::format("begin_render_pass {}: {}", detail::quoted(descriptor.label), *rule));
        // A pass is opened even for a broken descriptor, with `began` left unset. Later calls then
        // find an open pass, and end() closes it without recording a vkCmdEndRendering that has no
        // matching begin.
        state_->pass = std::move(pass);
        return RenderPass(state_);
    }
    pass.width = size->width;
    pass.height = size->height;

    std::vector<VkRenderingAttachmentInfo> colors;
    // The views are dereferenced here without another test, because each was accepted by
    // attachment_size above.
    for (const auto& attachment : descriptor.color_attachments) {
        VkRenderingAttachmentInfo info{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        info.imageView = attachment.view.state()->view;
        // No layout transition is recorded in this function, so the image must already be in the
        // GENERAL layout when rendering begins. The depth attachment follows the same rule.
        info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        info.loadOp = vk_load(attachment.load_op);
        info.storeOp = vk_store(attachment.store_op);
        info.clearValue.color = {{static_cast<float>(attachment.clear_value.r), static_cast<float>(attachment.clear_value.g),
                                  static_cast<float>(attachment.clear_value.b), static_cast<float>(attachment.clear_value.a)}};
        colors.push_back(info);
        state_->use(attachment.view.state());
        state_->use_texture(attachment.view.state()->texture);
    }
    VkRenderingAttachmentInfo depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    if (descriptor.depth_stencil_attachment) {
        const auto& attachment = *descriptor.depth_stencil_attachment;
        depth.imageView = attachment.view.state()->view;
        depth.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        // A read-only depth attachment ignores the requested operations. Loading and storing keep
        // its contents intact, where a clear or DONT_CARE would lose them.
        depth.loadOp = attachment.depth_read_only ? VK_ATTACHMENT_LOAD_OP_LOAD : vk_load(attachment.depth_load_op);
        depth.storeOp = attachment.depth_read_only ? VK_ATTACHMENT_STORE_OP_STORE : vk_store(attachment.depth_store_op);
        depth.clearValue.depthStencil = {attachment.depth_clear_value, 0};
        state_->use(attachment.view.state());
        state_->use_texture(attachment.view.state()->texture);
    }
    // If the encoder was spoiled before this call, the pass is still opened so that its calls can
    // be checked, but no Vulkan command is recorded.
    if (state_->ok()) {
        VkRenderingInfo info{VK_STRUCTURE_TYPE_RENDERING_INFO};
        info.renderArea = {{0, 0}, {pass.width, pass.height}};
        info.layerCount = 1;
        info.colorAttachmentCount = static_cast<std::uint32_t>(colors.size());
        // Vulkan reads this pointer during vkCmdBeginRendering, so `colors` and `depth` must
        // outlive that call and must not change before it.
        info.pColorAttachments = colors.data();
        info.pDepthAttachment = descriptor.depth_stencil_attachment ? &depth : nullptr;
        VkCommandBuffer commands = state_->recording->commands;
        vkCmdBeginRendering(commands, &info);
        // Viewport, scissor and blend constants are dynamic state that lasts across passes in a
        // command buffer. Setting them here gives each pass the whole target and zero constants
        // instead of what the previous pass left.
        VkViewport viewport = flipped(0, 0, static_cast<float>(pass.width), static_cast<float>(pass.height), 0, 1);
        vkCmdSetViewport(commands, 0, 1, &viewport);
        VkRect2D scissor{{0, 0}, {pass.width, pass.height}};
        vkCmdSetScissor(commands, 0, 1, &scissor);
        float constants[4] = {0, 0, 0, 0};
        vkCmdSetBlendConstants(commands, constants);
        // end() reads this flag to pair vkCmdEndRendering with a begin that was really recorded,
        // even if the encoder is spoiled in between.
        pass.began = true;
    }
    state_->pass = std::move(pass);
    return RenderPass(state_);
}

RenderPass::RenderPass(std::shared_ptr<detail::EncoderState> encoder) : encoder_(std::move(encoder)) {}

// The pass held so far is closed before the other one is taken over. Without the self-test,
// assigning a pass to itself would end it.
RenderPass& RenderPass::operator=(RenderPass&& other) noexcept {
    if (this != &other) {
        end();
        encoder_ = std::move(other.encoder_);
    }
    return *this;
}

// Leaving scope closes the pass. A moved-from handle has no encoder, so its destructor does
// nothing.
RenderPass::~RenderPass() { end(); }

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
    if (!recording(encoder_)) return;
    PassState& pass = *encoder_->pass;
    if (!pipeline.is_valid()) return encoder_->invalidate("set_pipeline: the pipeline is invalid");
    // Setting the current pipeline again costs nothing. The shared states are compared by address,
    // so two handles to one pipeline count as the same.
    if (pass.render_pipeline == pipeline.state().get()) return;
    // The pass's targets cannot change while it is open, so checking them here is enough and the
    // draw calls do not repeat it.
    if (auto rule = targets_rule(*pipeline.state(), pass)) return encoder_->invalidate("set_pipeline: " + *rule);
    pass.render_pipeline = pipeline.state().get();
    encoder_->use(pipeline.state());
    if (encoder_->ok()) {
        vkCmdBindPipeline(encoder_->recording->commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline.state()->pipeline);
    }
}

// The group is only handed over here. The draw calls pass the pipeline's layout to flush_groups
// just before drawing, once it is known which pipeline will use the groups.
void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> offsets) {
    if (recording(encoder_)) detail::set_group(*encoder_, index, group, offsets);
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset, std::uint64_t size) {
    if (!recording(encoder_)) return;
    std::optional<std::string> rule;
    // The order of these tests matters: the slot later indexes the pass's array, and the buffer
    // must be valid before its usage and size are asked for.
    if (slot >= encoder_->device->limits.max_vertex_buffers) rule = fmt::format("slot {} is above the limit", slot);
    else if (!buffer.is_valid()) rule = "the buffer is invalid or destroyed";
    else if (!(buffer.usage() & BufferUsage::Vertex)) rule = fmt::format("buffer {} lacks the VERTEX usage", detail::quoted(buffer.label()));
    else if (offset % 4 != 0 || offset > buffer.size()) rule = "the offset is misaligned or past the end";
    // whole_size stands for everything from the offset to the end. The subtraction cannot wrap,
    // because an offset past the end has already set a rule.
    if (!rule && size == whole_size) size = buffer.size() - offset;
    // Subtracting on the buffer's side avoids computing offset + size, which could overflow for a
    // huge size and pass the test.
    if (!rule && size > buffer.size() - offset) rule = "the range runs past the end of the buffer";
    if (rule) return encoder_->invalidate("set_vertex_buffer: " + *rule);
    // The stored size is that of the bound range, counted from the offset, and vertex_range_rule
    // measures the draws against it.
    encoder_->pass->vertex_buffers[slot] = {buffer.state().get(), size};
    encoder_->use_buffer(buffer.state());
    if (encoder_->ok()) {
        VkBuffer handle = buffer.state()->raw->buffer;
        vkCmdBindVertexBuffers(encoder_->recording->commands, slot, 1, &handle, &offset);
    }
}

void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset, std::uint64_t size) {
    if (!recording(encoder_)) return;
    // The index width also sets the alignment of the offset: 6 is accepted for 16-bit indices and
    // refused for 32-bit ones.
    std::uint64_t index_size = format == IndexFormat::Uint16 ? 2 : 4;
    std::optional<std::string> rule;
    if (!buffer.is_valid()) rule = "the buffer is invalid or destroyed";
    else if (!(buffer.usage() & BufferUsage::Index)) rule = fmt::format("buffer {} lacks the INDEX usage", detail::quoted(buffer.label()));
    else if (offset % index_size != 0 || offset > buffer.size()) rule = "the offset is misaligned or past the end";
    if (!rule && size == whole_size) size = buffer.size() - offset;
    if (!rule && size > buffer.size() - offset) rule = "the range runs past the end of the buffer";
    if (rule) return encoder_->invalidate("set_index_buffer: " + *rule);
    PassState& pass = *encoder_->pass;
    pass.index_buffer = buffer.state().get();
    pass.index_format = format;
    // draw_indexed checks its index range against this size, which counts from the bound offset
    // and not from the start of the buffer.
    pass.index_size = size;
    encoder_->use_buffer(buffer.state());
    if (encoder_->ok()) {
        vkCmdBindIndexBuffer(encoder_->recording->commands, buffer.state()->raw->buffer, offset,
                             format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
    }
}

void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
    if (!recording(encoder_)) return;
    PassState& pass = *encoder_->pass;
    // Written as conditions that must hold, so a NaN in any argument makes a comparison false and
    // the viewport is refused.
    bool sound = x >= 0 && y >= 0 && width >= 0 && height >= 0 && x + width <= static_cast<float>(pass.width) &&
                 y + height <= static_cast<float>(pass.height) && min_depth >= 0 && max_depth <= 1 &&
                 min_depth <= max_depth;
    if (!sound) {
        return encoder_->invalidate(fmt::format("set_viewport: ({}, {}) {}x{} depth {}..{} is outside the {}x{} target",
                                                x, y, width, height, min_depth, max_depth, pass.width, pass.height));
    }
    // Vulkan has no empty viewports; WebGPU draws nothing through one.
    pass.empty_viewport = width == 0 || height == 0;
    // An empty viewport leaves the previous one set in Vulkan. The draws return early while the
    // flag stands, and the next viewport with an area clears it.
    if (encoder_->ok() && !pass.empty_viewport) {
        VkViewport viewport = flipped(x, y, width, height, min_depth, max_depth);
        vkCmdSetViewport(encoder_->recording->commands, 0, 1, &viewport);
    }
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    if (!recording(encoder_)) return;
    PassState& pass = *encoder_->pass;
    // The position is tested before it is subtracted, so neither step can wrap. The sum x + width
    // could: 10 + 4294967295 gives 9 in 32 bits. An empty rectangle on the far edge is accepted.
    if (x > pass.width || width > pass.width - x || y > pass.height || height > pass.height - y) {
        return encoder_->invalidate(fmt::format("set_scissor_rect: ({}, {}) {}x{} is outside the {}x{} target", x, y,
                                                width, height, pass.width, pass.height));
    }
    if (encoder_->ok()) {
        VkRect2D scissor{{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, {width, height}};
        vkCmdSetScissor(encoder_->recording->commands, 0, 1, &scissor);
    }
}

void RenderPass::set_blend_constant(const Color& color) {
    if (!recording(encoder_) || !encoder_->ok()) return;
    float constants[4] = {static_cast<float>(color.r), static_cast<float>(color.g), static_cast<float>(color.b),
                          static_cast<float>(color.a)};
    vkCmdSetBlendConstants(encoder_->recording->commands, constants);
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                      std::uint32_t first_instance) {
    if (!recording(encoder_)) return;
    PassState& pass = *encoder_->pass;
    if (!pass.render_pipeline) return encoder_->invalidate("draw: no pipeline is set");
    // A spoiled encoder gives a null handle, but the vertex rule below still runs before the draw
    // stops.
    VkCommandBuffer commands = encoder_->ok() ? encoder_->recording->commands : VK_NULL_HANDLE;
    // The sums are widened to 64 bits first: first_vertex 4294967295 with 2 vertices would wrap to
    // 1 in 32 bits and look harmless.
    if (auto rule = vertex_range_rule(pass, std::uint64_t{first_vertex} + vertex_count,
                                      std::uint64_t{first_instance} + instance_count, false)) {
        return encoder_->invalidate("draw: " + *rule);
    }
    if (!commands) return;
    if (auto rule = detail::flush_groups(pass, *pass.render_pipeline->layout, commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                                         encoder_->device->limits)) {
        return encoder_->invalidate("draw: " + *rule);
    }
    // The return comes only after the checks and the bind groups, so a draw that breaks a rule is
    // reported even when it would show nothing.
    if (pass.empty_viewport) return;
    vkCmdDraw(commands, vertex_count, instance_count, first_vertex, first_instance);
}

void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                              std::int32_t base_vertex, std::uint32_t first_instance) {
    if (!recording(encoder_)) return;
    PassState& pass = *encoder_->pass;
    if (!pass.render_pipeline) return encoder_->invalidate("draw_indexed: no pipeline is set");
    if (!pass.index_buffer) return encoder_->invalidate("draw_indexed: no index buffer is set");
    std::uint64_t index_bytes = pass.index_format == IndexFormat::Uint16 ? 2 : 4;
    // The range is counted in bytes. First index 6 with 6 more 16-bit indices needs (6 + 6) * 2 =
    // 24 bytes of the bound range.
    if ((std::uint64_t{first_index} + index_count) * index_bytes > pass.index_size) {
        return encoder_->invalidate(fmt::format("draw_indexed: indices {}+{} run past the index buffer's {} bytes",
                                                first_index, index_count, pass.index_size));
    }
    // The vertex end is passed as 0 because the rule measures only per-instance buffers for
    // indexed draws.
    if (auto rule = vertex_range_rule(pass, 0, std::uint64_t{first_instance} + instance_count, true)) {
        return encoder_->invalidate("draw_indexed: " + *rule);
    }
    if (!encoder_->ok()) return;
    VkCommandBuffer commands = encoder_->recording->commands;
    if (auto rule = detail::flush_groups(pass, *pass.render_pipeline->layout, commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                                         encoder_->device->limits)) {
        return encoder_->invalidate("draw_indexed: " + *rule);
    }
    if (pass.empty_viewport) return;
    vkCmdDrawIndexed(commands, index_count, instance_count, first_index, base_vertex, first_instance);
}

// May be called more than once: the first call drops the encoder, and later ones, the destructor's
// among them, find nothing to close.
void RenderPass::end() {
    if (!recording(encoder_)) {
        encoder_.reset();
        return;
    }
    if (encoder_->pass->began) {
        VkCommandBuffer commands = encoder_->recording->commands;
        vkCmdEndRendering(commands);
        // Recorded after rendering has ended, since Vulkan restricts barriers inside a rendering
        // scope.
        detail::full_barrier(commands);
    }
    // Clearing the pass lets the encoder open the next one. It must come before the handle is
    // dropped, as the pass is reached through it.
    encoder_->pass.reset();
    encoder_.reset();
}

}  // namespace gpu
