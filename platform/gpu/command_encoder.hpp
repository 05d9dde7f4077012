#pragma once
// Command encoders record passes and copies into a command buffer that the
// queue runs. Errors in recording are kept and reported by `finish`, as
// WebGPU does; an invalid command buffer is refused by `Queue::submit`.
// While a pass is open, the encoder itself takes no commands.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gpu/bind_group.hpp"
#include "gpu/buffer.hpp"
#include "gpu/pipeline.hpp"
#include "gpu/texture.hpp"

namespace gpu {

namespace detail {
struct EncoderState;
struct CommandBufferState;
}

enum class LoadOp { Clear, Load };
enum class StoreOp { Store, Discard };

struct RenderPassColorAttachment {
    TextureView view{};
    LoadOp load_op = LoadOp::Clear;
    StoreOp store_op = StoreOp::Store;
    Color clear_value{};  // linear values; sRGB targets store them encoded
};

struct RenderPassDepthStencilAttachment {
    TextureView view{};
    LoadOp depth_load_op = LoadOp::Clear;
    StoreOp depth_store_op = StoreOp::Store;
    float depth_clear_value = 1.0f;
    bool depth_read_only = false;
};

struct RenderPassDescriptor {
    std::string label{};
    std::vector<RenderPassColorAttachment> color_attachments{};
    std::optional<RenderPassDepthStencilAttachment> depth_stencil_attachment{};
};

// Where bytes sit in a buffer for a copy. Rows are rows of texel blocks.
struct TexelCopyBufferLayout {
    std::uint64_t offset = 0;
    std::optional<std::uint32_t> bytes_per_row{};
    std::optional<std::uint32_t> rows_per_image{};
};

struct TexelCopyBufferInfo {
    Buffer buffer{};
    TexelCopyBufferLayout layout{};
};

struct TexelCopyTextureInfo {
    Texture texture{};
    std::uint32_t mip_level = 0;
    Origin3d origin{};
    TextureAspect aspect = TextureAspect::All;
};

class CommandBuffer {
public:
    CommandBuffer() = default;
    bool is_valid() const;

    explicit CommandBuffer(std::shared_ptr<detail::CommandBufferState> state)
        : state_(std::move(state)) {}
    const std::shared_ptr<detail::CommandBufferState>& state() const { return state_; }

private:
    std::shared_ptr<detail::CommandBufferState> state_{};
};

// A render pass; `end` (or destruction) closes it. Move only.
class RenderPass {
public:
    RenderPass() = default;
    RenderPass(RenderPass&&) noexcept = default;
    RenderPass& operator=(RenderPass&& other) noexcept;
    RenderPass(const RenderPass&) = delete;
    RenderPass& operator=(const RenderPass&) = delete;
    ~RenderPass();

    void set_pipeline(const RenderPipeline& pipeline);
    void set_bind_group(std::uint32_t index, const BindGroup& group,
                        std::span<const std::uint32_t> dynamic_offsets = {});
    void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0,
                           std::uint64_t size = whole_size);
    void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0,
                          std::uint64_t size = whole_size);
    // Both apply to the draws after them; a pass starts with the whole target.
    void set_viewport(float x, float y, float width, float height, float min_depth,
                      float max_depth);
    void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                          std::uint32_t height);
    void set_blend_constant(const Color& color);
    void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1,
              std::uint32_t first_vertex = 0, std::uint32_t first_instance = 0);
    void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1,
                      std::uint32_t first_index = 0, std::int32_t base_vertex = 0,
                      std::uint32_t first_instance = 0);
    void end();

    explicit RenderPass(std::shared_ptr<detail::EncoderState> encoder);

private:
    std::shared_ptr<detail::EncoderState> encoder_{};
};

// A compute pass; `end` (or destruction) closes it. Move only.
class ComputePass {
public:
    ComputePass() = default;
    ComputePass(ComputePass&&) noexcept = default;
    ComputePass& operator=(ComputePass&& other) noexcept;
    ComputePass(const ComputePass&) = delete;
    ComputePass& operator=(const ComputePass&) = delete;
    ~ComputePass();

    void set_pipeline(const ComputePipeline& pipeline);
    void set_bind_group(std::uint32_t index, const BindGroup& group,
                        std::span<const std::uint32_t> dynamic_offsets = {});
    void dispatch_workgroups(std::uint32_t x, std::uint32_t y = 1, std::uint32_t z = 1);
    void end();

    explicit ComputePass(std::shared_ptr<detail::EncoderState> encoder);

private:
    std::shared_ptr<detail::EncoderState> encoder_{};
};

class CommandEncoder {
public:
    CommandEncoder() = default;

    RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
    ComputePass begin_compute_pass(const std::string& label = {});
    void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                               const Buffer& destination, std::uint64_t destination_offset,
                               std::uint64_t size);
    void copy_buffer_to_texture(const TexelCopyBufferInfo& source,
                                const TexelCopyTextureInfo& destination, const Extent3d& size);
    void copy_texture_to_buffer(const TexelCopyTextureInfo& source,
                                const TexelCopyBufferInfo& destination, const Extent3d& size);
    void copy_texture_to_texture(const TexelCopyTextureInfo& source,
                                 const TexelCopyTextureInfo& destination, const Extent3d& size);
    // Ends recording; the first recording error is reported here.
    CommandBuffer finish();

    explicit CommandEncoder(std::shared_ptr<detail::EncoderState> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<detail::EncoderState> state_{};
};

}  // namespace gpu
