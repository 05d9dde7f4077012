#pragma once
// A device: makes every GPU object, owns the queue and the error scopes.
//
// Concurrency: a device and everything made from it are used by one thread
// at a time (the thread that owns it); nothing here starts a thread.
// Objects are shared handles: copies refer to the same object, and the GPU
// keeps what a submitted command buffer uses alive until it has run.
//
// Errors: creating an object never fails outright. A descriptor that breaks
// a rule gives an invalid object and a validation error, which goes to the
// innermost open error scope of its kind, or else to the uncaught-error
// handler (by default printed on standard error; the program goes on).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "gpu/bind_group.hpp"
#include "gpu/buffer.hpp"
#include "gpu/command_encoder.hpp"
#include "gpu/pipeline.hpp"
#include "gpu/queue.hpp"
#include "gpu/result.hpp"
#include "gpu/sampler.hpp"
#include "gpu/shader_module.hpp"
#include "gpu/texture.hpp"

namespace gpu {

namespace detail {
struct DeviceState;
}

struct DeviceDescriptor {
    std::string label{};
    Features required_features{};
    Limits required_limits = Limits::baseline();
    // A folder that keeps compiled shaders and the driver's pipelines between
    // runs (created when first written); none compiles them every time.
    std::optional<std::filesystem::path> shader_cache{};
};

enum class PollType { Poll, Wait };

class Device {
public:
    Device() = default;

    const Features& features() const;
    const Limits& limits() const;
    Queue queue() const;

    Buffer create_buffer(const BufferDescriptor& descriptor) const;
    // A buffer filled with `contents` (padded to a multiple of 4 bytes).
    Buffer create_buffer_init(const std::string& label, std::uint32_t usage,
                              std::span<const std::uint8_t> contents) const;
    Texture create_texture(const TextureDescriptor& descriptor) const;
    Sampler create_sampler(const SamplerDescriptor& descriptor = {}) const;
    BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
    BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
    PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
    ShaderModule create_shader_module(const ShaderModuleDescriptor& descriptor) const;
    RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
    ComputePipeline create_compute_pipeline(const ComputePipelineDescriptor& descriptor) const;
    CommandEncoder create_command_encoder(const std::string& label = {}) const;

    void push_error_scope(ErrorFilter filter) const;
    // The first error the innermost scope caught, if any. Popping with no open
    // scope gives a validation error as the value.
    std::optional<Error> pop_error_scope() const;
    // Replaces the handler of errors that no scope catches.
    void on_uncaught_error(std::function<void(const Error&)> handler) const;

    // Runs the callbacks of finished map requests; Wait first waits for all
    // submitted work. An error means the device was lost.
    Result<void> poll(PollType type) const;

    explicit Device(std::shared_ptr<detail::DeviceState> state) : state_(std::move(state)) {}
    const std::shared_ptr<detail::DeviceState>& state() const { return state_; }

private:
    std::shared_ptr<detail::DeviceState> state_{};
};

}  // namespace gpu
