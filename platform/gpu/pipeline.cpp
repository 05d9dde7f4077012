/*
 * Checks pipeline descriptions against the device limits and the shaders' own reflection data,
 * then turns them into Vulkan objects. Each create method fills a shared state, runs its rules,
 * and calls the driver only when they pass; a failure is reported through the device and still
 * yields an object, whose state is never marked valid. A pipeline layout comes first, since both
 * pipeline kinds look up their shaders' bindings in its groups. The rule helpers return a message
 * on failure and nothing on success, and the caller adds the label and reports it.
 */
#include "gpu/pipeline.hpp"

#include <fmt/format.h>

#include <set>

#include "gpu/detail.hpp"

namespace gpu {

namespace detail {

// The handle is null when creation was refused or failed, so there is nothing to destroy then. The
// device handle comes from the core stored in the state, which therefore has to be set before a
// layout is made.
PipelineLayoutState::~PipelineLayoutState() {
    if (layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(core->device, layout, nullptr);
}

RenderPipelineState::~RenderPipelineState() {
    if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(core->device, pipeline, nullptr);
}

ComputePipelineState::~ComputePipelineState() {
    if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(core->device, pipeline, nullptr);
}

}  // namespace detail

namespace {

using detail::PipelineLayoutState;
using detail::ShaderEntryState;

// Without a shader cache this is the null handle, which Vulkan accepts as building with no cache,
// so both pipeline kinds can pass the result straight on.
VkPipelineCache pipeline_cache(const detail::DeviceCore& core) {
    return core.shader_cache ? core.shader_cache->pipelines() : VK_NULL_HANDLE;
}
using detail::SpirvResource;

// Used for the colour and the alpha half of a blend alike. In an alpha slot Vulkan takes the alpha
// part of a colour factor, so Src needs no separate alpha mapping. The switch has no default, and
// a value outside the enum falls through to One.
VkBlendFactor vk_factor(BlendFactor factor) {
    switch (factor) {
    case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Src: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturated: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case BlendFactor::Constant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::OneMinusConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    }
    return VK_BLEND_FACTOR_ONE;
}

// Min and Max make Vulkan ignore the blend factors, though the caller fills them in regardless. A
// value outside the enum becomes Add.
VkBlendOp vk_op(BlendOperation op) {
    switch (op) {
    case BlendOperation::Add: return VK_BLEND_OP_ADD;
    case BlendOperation::Subtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min: return VK_BLEND_OP_MIN;
    case BlendOperation::Max: return VK_BLEND_OP_MAX;
    }
    return VK_BLEND_OP_ADD;
}

VkPrimitiveTopology vk_topology(PrimitiveTopology topology) {
    switch (topology) {
    case PrimitiveTopology::PointList: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case PrimitiveTopology::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case PrimitiveTopology::LineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case PrimitiveTopology::TriangleList: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case PrimitiveTopology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    }
    return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

// Whatever is neither Vertex nor Fragment reads as compute, so callers must pass exactly one stage
// bit and not a mask of several.
const char* stage_name(std::uint32_t stage) {
    return stage == ShaderStage::Vertex ? "vertex" : stage == ShaderStage::Fragment ? "fragment" : "compute";
}

// Every resource a shader declares must be in the pipeline layout, of the
// same kind, so that the driver never reads a binding that is not there.
std::optional<std::string> bindings_rule(const ShaderEntryState& entry, const PipelineLayoutState& layout) {
    // Stops at the first binding that breaks the rule. Entries of the layout that the shader does
    // not use are never looked at, so a layout may hold more than the shader needs.
    for (const auto& binding : entry.info.bindings) {
        std::string at = fmt::format("{} entry point {} uses @group({}) @binding({})", stage_name(entry.stage),
                                     detail::quoted(entry.name), binding.set, binding.binding);
        // Has to come before the group is indexed. With two groups in the layout, @group(1) goes
        // on to the lookup and @group(2) is refused here.
        if (binding.set >= layout.groups.size()) {
            return fmt::format("{}, but the pipeline layout has {} groups", at, layout.groups.size());
        }
        const BindGroupLayoutEntry* found = layout.groups[binding.set]->find(binding.binding);
        if (!found) return at + ", which its bind group layout lacks";
        // Stays false unless a case below proves a match. When the layout entry holds another
        // type, get_if gives null and the binding is refused as a different kind.
        bool fits = false;
        switch (binding.kind) {
        case SpirvResource::UniformBuffer:
            if (auto* b = std::get_if<BufferBindingLayout>(&found->type)) fits = b->type == BufferBindingType::Uniform;
            break;
        case SpirvResource::StorageBuffer:
            // Any buffer type other than Uniform is accepted for a storage buffer.
            if (auto* b = std::get_if<BufferBindingLayout>(&found->type)) fits = b->type != BufferBindingType::Uniform;
            break;
        case SpirvResource::Sampler: fits = std::holds_alternative<SamplerBindingLayout>(found->type); break;
        case SpirvResource::Texture:
            if (auto* t = std::get_if<TextureBindingLayout>(&found->type)) {
                // The shader's declaration decides the wanted dimension, and the layout must name
                // exactly that one. An arrayed 2D texture against a layout entry of D2 is refused,
                // as is a plain one against D2Array.
                TextureViewDimension want = binding.cube      ? TextureViewDimension::Cube
                                            : binding.arrayed ? TextureViewDimension::D2Array
                                                              : TextureViewDimension::D2;
                fits = t->view_dimension == want;
            }
            break;
        // Neither kind has a matching layout type here, so a shader that declares one is refused
        // with the message below.
        case SpirvResource::StorageTexture:
        case SpirvResource::Other: break;
        }
        if (!fits) return at + " as a different kind of resource than its bind group layout";
    }
    return std::nullopt;
}

// Returns null with the reason in why, or the entry with why untouched. The validity test comes
// first, since the lookup goes through the module's state. The lookup tells two failures apart: a
// filled fault means the entry point did not compile, an empty one that the module has no such
// name for this stage.
const ShaderEntryState* find_entry(const ShaderModule& module, const std::string& name, std::uint32_t stage,
                                   std::string& why) {
    if (!module.is_valid()) {
        why = fmt::format("the {} module is invalid", stage_name(stage));
        return nullptr;
    }
    std::string fault;
    const ShaderEntryState* entry = module.state()->entry(name, stage, fault);
    if (!entry && !fault.empty()) {
        why = fmt::format("the {} entry point {} of {} does not compile: {}", stage_name(stage), detail::quoted(name),
                          detail::quoted(module.state()->label), fault);
    } else if (!entry) {
        why = fmt::format("the {} module {} has no {} entry point {}", stage_name(stage),
                          detail::quoted(module.state()->label), stage_name(stage), detail::quoted(name));
    }
    return entry;
}

// Returns the first broken rule among the buffer count, the strides, and each attribute's
// alignment, extent and location. No buffers at all is allowed, as for a shader that makes its
// vertices from the index.
std::optional<std::string> vertex_rule(const std::vector<VertexBufferLayout>& buffers, const Limits& limits) {
    if (buffers.size() > limits.max_vertex_buffers) {
        return fmt::format("{} vertex buffers are above the limit of {}", buffers.size(), limits.max_vertex_buffers);
    }
    // Shared by all the buffers, because shader locations are one number space: location 3 in slot
    // 0 and again in slot 1 is a duplicate.
    std::set<std::uint32_t> locations;
    for (std::size_t slot = 0; slot < buffers.size(); ++slot) {
        const auto& buffer = buffers[slot];
        // A stride of 0 passes this test, being a multiple of 4; in Vulkan it makes every vertex
        // read the same data.
        if (buffer.array_stride > limits.max_vertex_buffer_array_stride || buffer.array_stride % 4 != 0) {
            return fmt::format("vertex buffer {}: the stride {} is not a multiple of 4 up to {}", slot,
                               buffer.array_stride, limits.max_vertex_buffer_array_stride);
        }
        for (const auto& attribute : buffer.attributes) {
            std::uint32_t size = vertex_format_size(attribute.format);
            // Formats smaller than 4 bytes need only their own size as alignment. A 2-byte format
            // may sit at offset 6, since 6 % 2 is 0, while a 12-byte one at offset 6 is refused,
            // since 6 % 4 is 2.
            if (attribute.offset % std::min(4u, size) != 0) {
                return fmt::format("vertex buffer {}: attribute offset {} is misaligned", slot, attribute.offset);
            }
            // An attribute may end exactly at the stride: offset 12 and size 8 fit a stride of 20,
            // but not one of 16. With stride 0 there is no element size to compare with, so the
            // test is skipped.
            if (buffer.array_stride != 0 && attribute.offset + size > buffer.array_stride) {
                return fmt::format("vertex buffer {}: attribute at {} runs past the stride", slot, attribute.offset);
            }
            // The insert does the duplicate test, as its second result is false when the location
            // was already in the set.
            if (attribute.shader_location >= limits.max_vertex_attributes ||
                !locations.insert(attribute.shader_location).second) {
                return fmt::format("shader location {} is used twice or above the limit", attribute.shader_location);
            }
        }
    }
    return std::nullopt;
}

// Checks the colour targets in order and returns the first fault. An empty target list passes.
// Depth formats are turned away even when renderable, because they belong in the depth-stencil
// state.
std::optional<std::string> target_rule(const FragmentState& fragment, const Limits& limits) {
    if (fragment.targets.size() > limits.max_color_attachments) {
        return fmt::format("{} colour targets are above the limit of {}", fragment.targets.size(),
                           limits.max_color_attachments);
    }
    for (std::size_t i = 0; i < fragment.targets.size(); ++i) {
        const auto& target = fragment.targets[i];
        FormatInfo info = format_info(target.format);
        if (!info.renderable || info.is_depth) {
            return fmt::format("colour target {}: {} is not a colour attachment format", i, format_name(target.format));
        }
        if (target.blend && !info.blendable) {
            return fmt::format("colour target {}: {} cannot be blended", i, format_name(target.format));
        }
        // Refuses bits outside the four colour channels, since the mask is later handed to Vulkan
        // unchanged.
        if (target.write_mask & ~ColorWrite::All) return fmt::format("colour target {}: bad write mask", i);
    }
    return std::nullopt;
}

}  // namespace

// Builds the layout in two steps: first the count and the validity of every group layout, then the
// Vulkan object. The groups are stored only after the checks, so the lookups by pipelines never
// meet an invalid group.
PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const {
    auto state = std::make_shared<PipelineLayoutState>();
    state->core = state_->core;
    state->label = descriptor.label;
    std::optional<std::string> rule;
    if (descriptor.bind_group_layouts.size() > state_->limits.max_bind_groups) {
        rule = fmt::format("{} bind groups are above the limit of {}", descriptor.bind_group_layouts.size(),
                           state_->limits.max_bind_groups);
    }
    // The loop ends as soon as a rule is set, so the first invalid group is the one named, and a
    // count above the limit is not overwritten by a later message.
    for (std::size_t i = 0; !rule && i < descriptor.bind_group_layouts.size(); ++i) {
        if (!descriptor.bind_group_layouts[i].is_valid()) rule = fmt::format("bind group layout {} is invalid", i);
    }
    if (rule) {
        state_->report(ErrorFilter::Validation,
                       fmt::format("create_pipeline_layout {}: {}", detail::quoted(descriptor.label), *rule));
        return PipelineLayout(std::move(state));
    }
    std::vector<VkDescriptorSetLayout> sets;
    // The position in the list is the @group number in the shader, both in the stored groups and
    // in the Vulkan set layouts, so the two must be filled in the same order.
    for (const auto& layout : descriptor.bind_group_layouts) {
        state->groups.push_back(layout.state());
        sets.push_back(layout.state()->layout);
    }
    VkPipelineLayoutCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
    info.pSetLayouts = sets.data();
    if (vkCreatePipelineLayout(state_->core->device, &info, nullptr, &state->layout) != VK_SUCCESS) {
        // The destructor tests this handle, so it must not keep whatever a failed call left there.
        state->layout = VK_NULL_HANDLE;
        state_->report(ErrorFilter::OutOfMemory, "create_pipeline_layout: the layout could not be made");
        return PipelineLayout(std::move(state));
    }
    state_->core->name(VK_OBJECT_TYPE_PIPELINE_LAYOUT, reinterpret_cast<std::uint64_t>(state->layout),
                       descriptor.label);
    state->valid = true;
    return PipelineLayout(std::move(state));
}

bool PipelineLayout::is_valid() const { return state_ && state_->valid; }

// Runs all its rules before any Vulkan structure is filled, then describes the pipeline in local
// structures that point at each other. Those locals have to live until the create call near the
// end. The state also records the layout, buffers, formats and write masks taken from the
// description.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
    auto state = std::make_shared<detail::RenderPipelineState>();
    state->core = state_->core;
    state->label = d.label;
    state->layout = d.layout.state();
    state->buffers = d.vertex.buffers;
    // The shared way out for a broken rule. It copies the state pointer, and valid is not yet set
    // at that point, so the caller gets a pipeline for which is_valid is false.
    auto refuse = [&](const std::string& rule) {
        state_->report(ErrorFilter::Validation,
                       fmt::format("create_render_pipeline {}: {}", detail::quoted(d.label), rule));
        return RenderPipeline(state);
    };
    // Must stay ahead of bindings_rule, which goes through the layout's state.
    if (!d.layout.is_valid()) return refuse("the pipeline layout is invalid");
    std::string why;
    const ShaderEntryState* vertex = find_entry(d.vertex.module, d.vertex.entry_point, ShaderStage::Vertex, why);
    if (!vertex) return refuse(why);
    const ShaderEntryState* fragment = nullptr;
    // Without a fragment part the pipeline has a vertex stage alone and no colour targets, and the
    // fragment pointer stays null for the tests further down.
    if (d.fragment) {
        fragment = find_entry(d.fragment->module, d.fragment->entry_point, ShaderStage::Fragment, why);
        if (!fragment) return refuse(why);
        if (auto rule = target_rule(*d.fragment, state_->limits)) return refuse(*rule);
    }
    if (auto rule = vertex_rule(d.vertex.buffers, state_->limits)) return refuse(*rule);
    // Each location the shader reads must come from some attribute. A shader that reads 0 and 2
    // with attributes for 0 and 1 is refused for 2; the unused attribute at 1 does no harm.
    for (std::uint32_t location : vertex->info.input_locations) {
        bool given = false;
        for (const auto& buffer : d.vertex.buffers) {
            for (const auto& attribute : buffer.attributes) given = given || attribute.shader_location == location;
        }
        if (!given) return refuse(fmt::format("the vertex shader reads location {}, which no vertex buffer gives", location));
    }
    if (auto rule = bindings_rule(*vertex, *state->layout)) return refuse(*rule);
    if (fragment) {
        if (auto rule = bindings_rule(*fragment, *state->layout)) return refuse(*rule);
    }
    if (d.depth_stencil && !format_info(d.depth_stencil->format).is_depth) {
        return refuse(fmt::format("{} is not a depth format", format_name(d.depth_stencil->format)));
    }
    // The sample count given to Vulkan below is fixed at one, so another count must be stopped
    // here.
    if (d.multisample.count != 1) return refuse("only single-sampled pipelines are offered");
    bool strip = d.primitive.topology == PrimitiveTopology::LineStrip ||
                 d.primitive.topology == PrimitiveTopology::TriangleStrip;
    if (d.primitive.strip_index_format && !strip) return refuse("a strip index format needs a strip topology");

    std::vector<VkPipelineShaderStageCreateInfo> stages;
    // One structure serves both stages, as push_back copies it and only the three fields that
    // differ are set again. The names point into the shader entries' strings, which must last
    // until the pipeline is created.
    VkPipelineShaderStageCreateInfo stage{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stage.stage = VK_SHADER_STAGE_VERTEX_BIT;
    stage.module = vertex->module;
    stage.pName = vertex->spirv_name.c_str();
    stages.push_back(stage);
    if (fragment) {
        stage.stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stage.module = fragment->module;
        stage.pName = fragment->spirv_name.c_str();
        stages.push_back(stage);
    }

    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    // The buffer's place in the list becomes its Vulkan binding number, and its attributes refer
    // back to it by the same slot. The data pointers are taken only after both vectors are
    // complete, because growth could move their storage.
    for (std::uint32_t slot = 0; slot < d.vertex.buffers.size(); ++slot) {
        const auto& buffer = d.vertex.buffers[slot];
        bindings.push_back({slot, static_cast<std::uint32_t>(buffer.array_stride),
                            buffer.step_mode == VertexStepMode::Instance ? VK_VERTEX_INPUT_RATE_INSTANCE
                                                                         : VK_VERTEX_INPUT_RATE_VERTEX});
        for (const auto& attribute : buffer.attributes) {
            attributes.push_back({attribute.shader_location, slot, detail::vk_vertex_format(attribute.format),
                                  static_cast<std::uint32_t>(attribute.offset)});
        }
    }
    VkPipelineVertexInputStateCreateInfo vertex_input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
    vertex_input.pVertexBindingDescriptions = bindings.data();
    vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
    vertex_input.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = vk_topology(d.primitive.topology);
    // With restart on, the highest index value, 0xFFFF for 16-bit or 0xFFFFFFFF for 32-bit
    // indices, ends a strip and begins a new one. It is turned on only for a strip topology with
    // an index format given.
    assembly.primitiveRestartEnable = strip && d.primitive.strip_index_format ? VK_TRUE : VK_FALSE;

    // Only the counts are given; the viewport and scissor themselves are dynamic state and are set
    // while recording, before a draw.
    VkPipelineViewportStateCreateInfo viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = d.primitive.cull_mode == CullMode::Back    ? VK_CULL_MODE_BACK_BIT
                      : d.primitive.cull_mode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                                 : VK_CULL_MODE_NONE;
    // The viewport is flipped to give WebGPU's y-up clip space, which keeps
    // the winding as seen on screen, so the front face maps straight across.
    raster.frontFace = d.primitive.front_face == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                                : VK_FRONT_FACE_CLOCKWISE;
    // Vulkan wants exactly 1.0 unless the wide lines feature is enabled, and the zero left by
    // initialisation would not be valid.
    raster.lineWidth = 1.0f;
    if (d.depth_stencil) {
        const auto& ds = *d.depth_stencil;
        // Either a constant or a slope bias turns biasing on; a clamp alone does not. A bias of 0
        // with a slope scale of 1.5 enables it.
        raster.depthBiasEnable = ds.depth_bias != 0 || ds.depth_bias_slope_scale != 0.0f ? VK_TRUE : VK_FALSE;
        raster.depthBiasConstantFactor = static_cast<float>(ds.depth_bias);
        raster.depthBiasSlopeFactor = ds.depth_bias_slope_scale;
        raster.depthBiasClamp = ds.depth_bias_clamp;
    }

    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    // Vulkan takes the mask by pointer, hence the local copy. With a single sample only its lowest
    // bit has an effect.
    VkSampleMask sample_mask = d.multisample.mask;
    multisample.pSampleMask = &sample_mask;
    multisample.alphaToCoverageEnable = d.multisample.alpha_to_coverage_enabled ? VK_TRUE : VK_FALSE;

    // Stays zeroed when there is no depth state, which leaves the depth and stencil tests off.
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    if (d.depth_stencil) {
        // On even when the comparison always passes, because Vulkan writes no depth while the test
        // is disabled.
        depth.depthTestEnable = VK_TRUE;
        depth.depthWriteEnable = d.depth_stencil->depth_write_enabled ? VK_TRUE : VK_FALSE;
        depth.depthCompareOp = detail::vk_compare(d.depth_stencil->depth_compare);
        state->depth_format = d.depth_stencil->format;
        state->depth_write = d.depth_stencil->depth_write_enabled;
    }

    std::vector<VkPipelineColorBlendAttachmentState> blends;
    std::vector<VkFormat> color_formats;
    if (d.fragment) {
        // Each target adds one entry to every list, so index i means the same attachment
        // throughout. Vulkan also needs the blend list and the list of formats to be equally long.
        for (const auto& target : d.fragment->targets) {
            VkPipelineColorBlendAttachmentState blend{};
            blend.colorWriteMask = target.write_mask;  // same bit order as Vulkan's
            // Without a blend state the factors stay zero and blending stays off, so the shader's
            // colour replaces the old one under the write mask.
            if (target.blend) {
                blend.blendEnable = VK_TRUE;
                blend.srcColorBlendFactor = vk_factor(target.blend->color.src_factor);
                blend.dstColorBlendFactor = vk_factor(target.blend->color.dst_factor);
                blend.colorBlendOp = vk_op(target.blend->color.operation);
                blend.srcAlphaBlendFactor = vk_factor(target.blend->alpha.src_factor);
                blend.dstAlphaBlendFactor = vk_factor(target.blend->alpha.dst_factor);
                blend.alphaBlendOp = vk_op(target.blend->alpha.operation);
            }
            blends.push_back(blend);
            color_formats.push_back(detail::vk_format(target.format));
            state->color_formats.push_back(target.format);
            state->write_masks.push_back(target.write_mask);
        }
    }
    VkPipelineColorBlendStateCreateInfo blend_state{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend_state.attachmentCount = static_cast<std::uint32_t>(blends.size());
    blend_state.pAttachments = blends.data();

    // These three must be set on the command buffer before drawing with the pipeline, the blend
    // constants when a Constant factor is in use. The count below has to follow the length of this
    // array.
    VkDynamicState dynamic_list[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                     VK_DYNAMIC_STATE_BLEND_CONSTANTS};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 3;
    dynamic.pDynamicStates = dynamic_list;

    // Takes the place of a render pass: under dynamic rendering the pipeline names only its
    // attachment formats, which must agree with those of the pass it is used in. An undefined
    // depth format means no depth attachment, and the stencil format is left undefined in each
    // case.
    VkPipelineRenderingCreateInfo rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = static_cast<std::uint32_t>(color_formats.size());
    rendering.pColorAttachmentFormats = color_formats.data();
    rendering.depthAttachmentFormat =
        d.depth_stencil ? detail::vk_format(d.depth_stencil->format) : VK_FORMAT_UNDEFINED;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    // Links in the attachment formats; the render pass field stays null, which is what marks the
    // pipeline as made for dynamic rendering.
    info.pNext = &rendering;
    info.stageCount = static_cast<std::uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertex_input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend_state;
    info.pDynamicState = &dynamic;
    info.layout = state->layout->layout;
    if (vkCreateGraphicsPipelines(state_->core->device, pipeline_cache(*state_->core), 1, &info, nullptr, &state->pipeline) !=
        VK_SUCCESS) {
        state->pipeline = VK_NULL_HANDLE;
        // Reported as Internal rather than Validation, since the description has already passed
        // the rules above.
        state_->report(ErrorFilter::Internal,
                       fmt::format("create_render_pipeline {}: the driver could not build it", detail::quoted(d.label)));
        return RenderPipeline(std::move(state));
    }
    state_->core->name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(state->pipeline), d.label);
    // Set last, so is_valid is true only once the driver has built the pipeline.
    state->valid = true;
    return RenderPipeline(std::move(state));
}

bool RenderPipeline::is_valid() const { return state_ && state_->valid; }

// Follows the same path as the render pipeline with a single stage: layout, entry point, bindings,
// then the driver. The layout test again comes before bindings_rule, which needs the layout's
// groups.
ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& d) const {
    auto state = std::make_shared<detail::ComputePipelineState>();
    state->core = state_->core;
    state->label = d.label;
    state->layout = d.layout.state();
    auto refuse = [&](const std::string& rule) {
        state_->report(ErrorFilter::Validation,
                       fmt::format("create_compute_pipeline {}: {}", detail::quoted(d.label), rule));
        return ComputePipeline(state);
    };
    if (!d.layout.is_valid()) return refuse("the pipeline layout is invalid");
    std::string why;
    const ShaderEntryState* entry = find_entry(d.module, d.entry_point, ShaderStage::Compute, why);
    if (!entry) return refuse(why);
    if (auto rule = bindings_rule(*entry, *state->layout)) return refuse(*rule);

    VkComputePipelineCreateInfo info{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    // Assigning a fresh structure sets the nested type tag and zeroes the other fields, so no
    // specialisation data or flags are passed.
    info.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    info.stage.module = entry->module;
    info.stage.pName = entry->spirv_name.c_str();
    info.layout = state->layout->layout;
    if (vkCreateComputePipelines(state_->core->device, pipeline_cache(*state_->core), 1, &info, nullptr, &state->pipeline) !=
        VK_SUCCESS) {
        // Keeps the destructor from destroying a pipeline that was never made.
        state->pipeline = VK_NULL_HANDLE;
        state_->report(ErrorFilter::Internal,
                       fmt::format("create_compute_pipeline {}: the driver could not build it", detail::quoted(d.label)));
        return ComputePipeline(std::move(state));
    }
    state_->core->name(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(state->pipeline), d.label);
    state->valid = true;
    return ComputePipeline(std::move(state));
}

bool ComputePipeline::is_valid() const { return state_ && state_->valid; }

}  // namespace gpu
