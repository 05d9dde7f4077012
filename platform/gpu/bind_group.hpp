/*
 * Declares plain descriptors that callers fill in and two small handles that the device gives
 * back. A BindGroupLayoutDescriptor says what kind of resource each binding takes; a
 * BindGroupDescriptor names such a layout and supplies the resources. Both handles wrap a shared
 * pointer, so copies refer to the same object. Having a handle does not mean creation succeeded,
 * which is what is_valid() tells.
 */
#pragma once
// Bind group layouts and bind groups: group g of a pipeline layout is set g
// of the shaders' SPIR-V, binding b is binding b.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "gpu/buffer.hpp"
#include "gpu/sampler.hpp"
#include "gpu/texture.hpp"

namespace gpu {

namespace detail {
struct BindGroupLayoutState;
struct BindGroupState;
}

enum class BufferBindingType { Uniform, Storage, ReadOnlyStorage };
struct BufferBindingLayout {
    BufferBindingType type = BufferBindingType::Uniform;
    // When set, a further offset is supplied each time the group is bound, and the buffer counts
    // against the limits on dynamic buffers.
    bool has_dynamic_offset = false;
    std::uint64_t min_binding_size = 0;  // 0: not checked

    bool operator==(const BufferBindingLayout&) const = default;
};

enum class SamplerBindingType { Filtering, NonFiltering, Comparison };
struct SamplerBindingLayout {
    SamplerBindingType type = SamplerBindingType::Filtering;

    bool operator==(const SamplerBindingLayout&) const = default;
};

enum class TextureSampleType { Float, UnfilterableFloat, Depth, Sint, Uint };
struct TextureBindingLayout {
    TextureSampleType sample_type = TextureSampleType::Float;
    TextureViewDimension view_dimension = TextureViewDimension::D2;
    bool multisampled = false;

    bool operator==(const TextureBindingLayout&) const = default;
};

// The alternative held in `type` decides which resource a group must supply. An entry left at its
// defaults is a uniform buffer that no stage sees.
struct BindGroupLayoutEntry {
    std::uint32_t binding = 0;
    std::uint32_t visibility = 0;  // ShaderStage bits
    std::variant<BufferBindingLayout, SamplerBindingLayout, TextureBindingLayout> type{};

    // Covers every field, visibility and minimum size included, so layouts that differ only there
    // do not count as the same.
    bool operator==(const BindGroupLayoutEntry&) const = default;
};

struct BindGroupLayoutDescriptor {
    std::string label{};
    std::vector<BindGroupLayoutEntry> entries{};
};

class BindGroupLayout {
public:
    BindGroupLayout() = default;
    bool is_valid() const;

    explicit BindGroupLayout(std::shared_ptr<detail::BindGroupLayoutState> state)
        : state_(std::move(state)) {}
    // Null for a default-made handle, so callers check is_valid() before they dereference it.
    const std::shared_ptr<detail::BindGroupLayoutState>& state() const { return state_; }

private:
    std::shared_ptr<detail::BindGroupLayoutState> state_{};
};

// A range of a buffer; `size` whole_size means to the end of the buffer.
struct BufferBinding {
    Buffer buffer{};
    std::uint64_t offset = 0;
    std::uint64_t size = whole_size;
};

struct BindGroupEntry {
    std::uint32_t binding = 0;
    // Must hold the kind that the layout entry of the same binding asks for; create_bind_group
    // refuses any other.
    std::variant<BufferBinding, Sampler, TextureView> resource{};
};

struct BindGroupDescriptor {
    std::string label{};
    BindGroupLayout layout{};
    std::vector<BindGroupEntry> entries{};
};

class BindGroup {
public:
    BindGroup() = default;
    bool is_valid() const;

    explicit BindGroup(std::shared_ptr<detail::BindGroupState> state) : state_(std::move(state)) {}
    const std::shared_ptr<detail::BindGroupState>& state() const { return state_; }

private:
    std::shared_ptr<detail::BindGroupState> state_{};
};

}  // namespace gpu
