/*
 * Plain descriptor structs hold what a pipeline is made from, and three handle classes refer to
 * the finished objects. The descriptors nest: a render pipeline description takes a layout, a
 * vertex stage and optional depth and fragment parts, with defaults for the settings a caller
 * leaves alone. A handle is one shared pointer to a state type that is only declared here, so
 * copies of a handle refer to the same object and a default-made handle refers to none.
 */
#pragma once
// Pipeline layouts, render pipelines and compute pipelines.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/bind_group.hpp"
#include "gpu/shader_module.hpp"
#include "gpu/types.hpp"

namespace gpu {

namespace detail {
// Declaring these is enough, because a shared_ptr member can point to an incomplete type.
struct PipelineLayoutState;
struct RenderPipelineState;
struct ComputePipelineState;
}

struct PipelineLayoutDescriptor {
    std::string label{};
    // The position in the list is the group number, so the first layout serves group 0.
    std::vector<BindGroupLayout> bind_group_layouts{};
};

class PipelineLayout {
public:
    PipelineLayout() = default;
    bool is_valid() const;

    explicit PipelineLayout(std::shared_ptr<detail::PipelineLayoutState> state)
        : state_(std::move(state)) {}
    // The reference is to the handle's own member. Copy the pointer if the state must outlive this
    // handle.
    const std::shared_ptr<detail::PipelineLayoutState>& state() const { return state_; }

private:
    std::shared_ptr<detail::PipelineLayoutState> state_{};
};

enum class VertexStepMode { Vertex, Instance };

struct VertexAttribute {
    VertexFormat format = VertexFormat::Float32x4;
    // Bytes from the start of one element. A colour that follows three floats sits at 12.
    std::uint64_t offset = 0;
    std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
    std::uint64_t array_stride = 0;
    VertexStepMode step_mode = VertexStepMode::Vertex;
    std::vector<VertexAttribute> attributes{};
};

struct VertexState {
    ShaderModule module{};
    std::string entry_point = "vs_main";
    std::vector<VertexBufferLayout> buffers{};  // may be empty
};

enum class BlendFactor {
    Zero, One, Src, OneMinusSrc, SrcAlpha, OneMinusSrcAlpha, Dst, OneMinusDst,
    DstAlpha, OneMinusDstAlpha, SrcAlphaSaturated, Constant, OneMinusConstant,
};
enum class BlendOperation { Add, Subtract, ReverseSubtract, Min, Max };

struct BlendComponent {
    BlendOperation operation = BlendOperation::Add;
    BlendFactor src_factor = BlendFactor::One;
    BlendFactor dst_factor = BlendFactor::Zero;
};

struct BlendState {
    BlendComponent color{};
    BlendComponent alpha{};
};

struct ColorTargetState {
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::optional<BlendState> blend{};       // none: written as is
    std::uint32_t write_mask = ColorWrite::All;
};

struct FragmentState {
    ShaderModule module{};
    std::string entry_point = "fs_main";
    std::vector<ColorTargetState> targets{};
};

enum class PrimitiveTopology { PointList, LineList, LineStrip, TriangleList, TriangleStrip };
enum class FrontFace { Ccw, Cw };
enum class CullMode { None, Front, Back };

struct PrimitiveState {
    PrimitiveTopology topology = PrimitiveTopology::TriangleList;
    // Matters to the strip topologies only, where the largest index value of this format restarts
    // the strip.
    std::optional<IndexFormat> strip_index_format{};
    FrontFace front_face = FrontFace::Ccw;
    CullMode cull_mode = CullMode::None;
};

struct DepthStencilState {
    TextureFormat format = TextureFormat::Depth32Float;
    bool depth_write_enabled = false;
    // Together with depth writes being off, the default lets each fragment pass and leaves the
    // stored depth as it was.
    CompareFunction depth_compare = CompareFunction::Always;
    std::int32_t depth_bias = 0;
    float depth_bias_slope_scale = 0.0f;
    float depth_bias_clamp = 0.0f;
};

struct MultisampleState {
    std::uint32_t count = 1;
    // All bits set, so no sample is masked out.
    std::uint32_t mask = ~0u;
    bool alpha_to_coverage_enabled = false;
};

struct RenderPipelineDescriptor {
    std::string label{};
    PipelineLayout layout{};
    VertexState vertex{};
    PrimitiveState primitive{};
    // Stays empty when the pass has no depth attachment.
    std::optional<DepthStencilState> depth_stencil{};
    MultisampleState multisample{};
    std::optional<FragmentState> fragment{};
};

class RenderPipeline {
public:
    RenderPipeline() = default;
    bool is_valid() const;

    explicit RenderPipeline(std::shared_ptr<detail::RenderPipelineState> state)
        : state_(std::move(state)) {}
    const std::shared_ptr<detail::RenderPipelineState>& state() const { return state_; }

private:
    std::shared_ptr<detail::RenderPipelineState> state_{};
};

struct ComputePipelineDescriptor {
    std::string label{};
    PipelineLayout layout{};
    ShaderModule module{};
    std::string entry_point = "main";
};

class ComputePipeline {
public:
    ComputePipeline() = default;
    bool is_valid() const;

    explicit ComputePipeline(std::shared_ptr<detail::ComputePipelineState> state)
        : state_(std::move(state)) {}
    const std::shared_ptr<detail::ComputePipelineState>& state() const { return state_; }

private:
    std::shared_ptr<detail::ComputePipelineState> state_{};
};

}  // namespace gpu
