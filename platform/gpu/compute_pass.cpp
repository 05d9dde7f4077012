// Compute passes: each dispatch is followed by a full barrier, so storage
// written by one dispatch is seen by the next, as WebGPU promises.

#include <fmt/format.h>

#include "gpu/command_encoder.hpp"
#include "gpu/detail.hpp"

namespace gpu {

namespace {

// Recording goes from `begin_compute_pass`, which puts a `PassState` in the encoder state shared
// with the returned handle, through the set calls to `dispatch_workgroups`, which checks and binds
// the groups before it dispatches. The methods test that shared state first, so a default,
// moved-from or ended pass ignores calls. A broken rule spoils the encoder, after which Vulkan
// commands are skipped.
bool recording(const std::shared_ptr<detail::EncoderState>& encoder) {
    return encoder && encoder->pass && encoder->pass->compute;
}

}  // namespace

ComputePass CommandEncoder::begin_compute_pass(const std::string& label) {
    if (!state_) return ComputePass();
    if (!state_->recording) {
        state_->device->report(ErrorFilter::Validation, "begin_compute_pass: the encoder is finished");
        return ComputePass();
    }
    // The handle returned here is empty, so destroying it cannot close the pass that is already
    // open.
    if (state_->pass) {
        state_->invalidate("begin_compute_pass: a pass is already open");
        return ComputePass();
    }
    detail::PassState pass;
    pass.compute = true;
    pass.label = label;
    pass.began = state_->ok();
    state_->pass = std::move(pass);
    return ComputePass(state_);
}

ComputePass::ComputePass(std::shared_ptr<detail::EncoderState> encoder) : encoder_(std::move(encoder)) {}

ComputePass& ComputePass::operator=(ComputePass&& other) noexcept {
    if (this != &other) {
        // Closes this handle's own pass while `encoder_` still points at it. A new pass on the
        // same encoder needs an explicit `end` first, because its begin call runs before this
        // assignment.
        end();
        encoder_ = std::move(other.encoder_);
    }
    return *this;
}

ComputePass::~ComputePass() { end(); }

void ComputePass::set_pipeline(const ComputePipeline& pipeline) {
    if (!recording(encoder_)) return;
    if (!pipeline.is_valid()) return encoder_->invalidate("set_pipeline: the compute pipeline is invalid");
    // The pass keeps a plain pointer; `use` below makes the recording hold the pipeline.
    encoder_->pass->compute_pipeline = pipeline.state().get();
    encoder_->use(pipeline.state());
    if (encoder_->ok()) {
        vkCmdBindPipeline(encoder_->recording->commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline.state()->pipeline);
    }
}

void ComputePass::set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> offsets) {
    if (recording(encoder_)) detail::set_group(*encoder_, index, group, offsets);
}

void ComputePass::dispatch_workgroups(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    if (!recording(encoder_)) return;
    detail::PassState& pass = *encoder_->pass;
    if (!pass.compute_pipeline) return encoder_->invalidate("dispatch_workgroups: no pipeline is set");
    std::uint32_t limit = encoder_->device->limits.max_compute_workgroups_per_dimension;
    if (x > limit || y > limit || z > limit) {
        return encoder_->invalidate(fmt::format("dispatch_workgroups: {}x{}x{} is above the limit of {}", x, y, z, limit));
    }
    if (!encoder_->ok()) return;
    VkCommandBuffer commands = encoder_->recording->commands;
    // Groups are bound here because they need the layout of the pipeline set by now. This precedes
    // the zero check, so a 0x1x1 dispatch with unsound groups is still an error.
    if (auto rule = detail::flush_groups(pass, *pass.compute_pipeline->layout, commands, VK_PIPELINE_BIND_POINT_COMPUTE,
                                         encoder_->device->limits)) {
        return encoder_->invalidate("dispatch_workgroups: " + *rule);
    }
    if (x == 0 || y == 0 || z == 0) return;
    vkCmdDispatch(commands, x, y, z);
    detail::full_barrier(commands);
}

void ComputePass::end() {
    // Clearing `encoder_` afterwards makes a second `end`, such as the destructor's, do nothing.
    if (recording(encoder_)) encoder_->pass.reset();
    encoder_.reset();
}

}  // namespace gpu
