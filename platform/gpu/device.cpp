/*
 * Drives the device's single Vulkan queue: queue writes collect in one open command buffer, which
 * goes out ahead of the caller's command buffers, and each submission is tracked by a fence and a
 * rising serial. submit() appends to in_flight, retire() takes finished submissions off its front
 * and advances completed_serial, and run_maps() compares that serial with a buffer's last_submit
 * to decide which map callbacks may run. Device::poll uses them in that order, submitting only if
 * writes are pending. report() hands an error to a matching scope on the scopes stack, or else to
 * the uncaught handler.
 */
#include "gpu/device.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "gpu/detail.hpp"

namespace gpu {

namespace detail {

// The cache and the allocator are released by hand because members are destroyed only after this
// body, when the VkDevice they depend on would be gone. Waiting for idle comes first so that
// nothing is freed while the GPU still uses it.
DeviceCore::~DeviceCore() {
    if (device == VK_NULL_HANDLE) return;
    vkDeviceWaitIdle(device);
    shader_cache.reset();
    allocator.reset();
    vkDestroyDevice(device, nullptr);
}

void DeviceCore::name(VkObjectType type, std::uint64_t handle, const std::string& label) const {
    if (!set_name || label.empty() || handle == 0) return;
    VkDebugUtilsObjectNameInfoEXT info{VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT};
    info.objectType = type;
    info.objectHandle = handle;
    info.pObjectName = label.c_str();
    set_name(device, &info);
}

CommandBufferState::~CommandBufferState() {
    // Frees the command buffer with it.
    if (pool == VK_NULL_HANDLE) return;
    // Vulkan wants a pool destroyed with callbacks compatible with those it was created with, so
    // both places take them from the same arena. The arena is a member and therefore still exists
    // while this body runs.
    const VkAllocationCallbacks callbacks = arena->callbacks();
    vkDestroyCommandPool(core->device, pool, &callbacks);
}

// A fence must not be destroyed while its submission is running, hence the wait. Clearing
// in_flight then drops the command buffers it kept, which destroys their pools if nobody else
// holds them. Map requests still queued are dropped without their callbacks being called.
DeviceState::~DeviceState() {
    vkQueueWaitIdle(core->queue);
    for (auto& submission : in_flight) vkDestroyFence(core->device, submission.fence, nullptr);
    in_flight.clear();
    maps.clear();
    pending.reset();
}

// Searches from the newest scope outwards and stops at the first with this filter. With a
// Validation scope opened before an OutOfMemory scope, a validation error passes over the newer
// one and lands in the older.
void DeviceState::report(ErrorFilter type, std::string message) {
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
        if (it->filter != type) continue;
        // A scope keeps its first error only; later ones of the same kind are swallowed here and
        // do not travel on to an outer scope or the handler.
        if (!it->error) it->error = Error{type, std::move(message)};
        return;
    }
    Error error{type, std::move(message)};
    if (uncaught) uncaught(error);
}

// Opens the shared command buffer for queue writes on first use; later calls reuse it until
// submit() takes it away.
Result<void> DeviceState::begin_pending() {
    if (pending) return {};
    auto begun = begin_commands(core, "queue writes");
    if (!begun) return tl::unexpected(begun.error());
    pending = std::move(*begun);
    return {};
}

// For callers that cannot return an error: a failure is reported to the scopes, and the null
// handle tells the caller to record nothing.
VkCommandBuffer DeviceState::pending_commands() {
    if (auto begun = begin_pending(); !begun) {
        report(begun.error().type, begun.error().message);
        return VK_NULL_HANDLE;
    }
    return pending->commands;
}

// Ties the object's lifetime to the open command buffer, so it lives until that submission is
// retired. With nothing pending the object is not kept, so the buffer must be opened first.
void DeviceState::keep_pending(std::shared_ptr<void> object) {
    if (pending) pending->keep.push_back(std::move(object));
}

Result<void> DeviceState::submit(std::vector<std::shared_ptr<CommandBufferState>> extra,
                                 VkSemaphore wait, VkSemaphore signal) {
    if (lost) return fail(ErrorFilter::Internal, "the device is lost");
    if (pending) {
        vkEndCommandBuffer(pending->commands);
        // The queue writes go in front, so the caller's command buffers see the data written
        // before this submit.
        extra.insert(extra.begin(), std::move(pending));
        pending.reset();
        pending_staged = 0;
    }
    // A semaphore alone is reason enough to submit, even with no command buffer, since something
    // must wait on it or signal it.
    if (extra.empty() && wait == VK_NULL_HANDLE && signal == VK_NULL_HANDLE) return {};

    std::vector<VkCommandBuffer> handles;
    for (const auto& buffer : extra) handles.push_back(buffer->commands);
    // Holds back all stages of the batch until the wait semaphore is signalled.
    VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    VkSubmitInfo info{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    info.commandBufferCount = static_cast<std::uint32_t>(handles.size());
    info.pCommandBuffers = handles.data();
    if (wait != VK_NULL_HANDLE) {
        info.waitSemaphoreCount = 1;
        info.pWaitSemaphores = &wait;
        info.pWaitDstStageMask = &wait_stage;
    }
    if (signal != VK_NULL_HANDLE) {
        info.signalSemaphoreCount = 1;
        info.pSignalSemaphores = &signal;
    }
    VkFenceCreateInfo fence_info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence fence = VK_NULL_HANDLE;
    if (vkCreateFence(core->device, &fence_info, nullptr, &fence) != VK_SUCCESS) {
        return fail(ErrorFilter::OutOfMemory, "no fence could be made for a submission");
    }
    VkResult result = vkQueueSubmit(core->queue, 1, &info, fence);
    if (result != VK_SUCCESS) {
        vkDestroyFence(core->device, fence, nullptr);
        lost = result == VK_ERROR_DEVICE_LOST;
        return fail(ErrorFilter::Internal,
                    fmt::format("queue submission failed (VkResult {})", static_cast<int>(result)));
    }
    // The serial is used up only after the queue accepted the work, so a failed submission leaves
    // no gap for completed_serial to step over.
    Submission submission{next_serial++, fence, {}};
    for (auto& buffer : extra) {
        buffer->submitted = true;
        for (const auto& used : buffer->buffers) {
            // From here the serial says when the buffer is free: it is busy until completed_serial
            // reaches this number, and pending_use is no longer needed to mark it.
            used->last_submit = submission.serial;
            used->pending_use = false;
        }
        submission.keep.push_back(std::move(buffer));
    }
    in_flight.push_back(std::move(submission));
    return {};
}

// Goes through submissions oldest first. With three in flight and the first two signalled, done
// becomes 2, completed_serial takes the second one's serial, and the third stays. If the device is
// lost midway, those already counted are still removed and the error is returned after that.
Result<void> DeviceState::retire(bool wait) {
    std::size_t done = 0;
    Result<void> outcome;
    for (auto& submission : in_flight) {
        VkResult result = wait ? vkWaitForFences(core->device, 1, &submission.fence, VK_TRUE, UINT64_MAX)
                               : vkGetFenceStatus(core->device, submission.fence);
        if (result == VK_NOT_READY || result == VK_TIMEOUT) break;
        if (result != VK_SUCCESS) {
            lost = true;
            outcome = fail(ErrorFilter::Internal, "the device was lost while waiting for work");
            break;
        }
        vkDestroyFence(core->device, submission.fence, nullptr);
        completed_serial = submission.serial;
        ++done;
    }
    // One queue runs its submissions in order, so finished ones are a prefix.
    in_flight.erase(in_flight.begin(), in_flight.begin() + static_cast<std::ptrdiff_t>(done));
    return outcome;
}

// Works in two passes: ready requests are first moved out of maps, then their callbacks run. A
// callback may thus ask for another mapping without upsetting the iteration over maps.
void DeviceState::run_maps() {
    std::vector<MapRequest> ready;
    for (auto it = maps.begin(); it != maps.end();) {
        const auto& buffer = *it->buffer;
        // With last_submit 5 and completed_serial 4 the buffer still waits; once submission 5
        // retires it is idle. pending_use covers use that has no serial yet.
        bool idle = !buffer.pending_use && buffer.last_submit <= completed_serial;
        if (it->refused || idle || buffer.map_state != MapState::Pending) {
            ready.push_back(std::move(*it));
            it = maps.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& request : ready) {
        if (request.refused) {
            if (request.done) request.done(tl::unexpected(*request.refused));
            continue;
        }
        // Tested again because a callback run earlier in this loop may have unmapped this buffer.
        if (request.buffer->map_state != MapState::Pending) {
            if (request.done) request.done(fail(ErrorFilter::Validation, "the mapping was aborted by unmap"));
            continue;
        }
        request.buffer->map_state = MapState::Mapped;
        if (request.done) request.done({});
    }
}

std::shared_ptr<DeviceState> lock(const std::weak_ptr<DeviceState>& device) { return device.lock(); }

// An error that arrives after the device state is gone is dropped, as there is no scope or handler
// left to take it.
void report(const std::weak_ptr<DeviceState>& device, ErrorFilter type, std::string message) {
    if (auto state = device.lock()) state->report(type, std::move(message));
}

// Each command buffer gets a pool and an arena of its own, so destroying the state frees
// everything at once. On an early return the state's destructor cleans up what was made so far,
// and valid is set only when recording has begun.
Result<std::shared_ptr<CommandBufferState>> begin_commands(const std::shared_ptr<DeviceCore>& core,
                                                           const std::string& label) {
    auto state = std::make_shared<CommandBufferState>();
    state->core = core;
    state->label = label;
    state->arena = std::make_unique<CommandArena>(core->command_memory);
    const VkAllocationCallbacks callbacks = state->arena->callbacks();
    VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool.queueFamilyIndex = core->queue_family;
    if (vkCreateCommandPool(core->device, &pool, &callbacks, &state->pool) != VK_SUCCESS) {
        // The null handle makes the destructor skip a pool that was never made.
        state->pool = VK_NULL_HANDLE;
        return fail(ErrorFilter::OutOfMemory, "no command pool could be made");
    }
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = state->pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(core->device, &info, &state->commands) != VK_SUCCESS) {
        state->commands = VK_NULL_HANDLE;
        return fail(ErrorFilter::OutOfMemory, "no command buffer could be made");
    }
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(state->commands, &begin);
    core->name(VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<std::uint64_t>(state->commands), label);
    state->valid = true;
    return state;
}

// Makes all earlier writes on the GPU visible to all later commands and to host reads. It is broad
// on purpose of needing no knowledge of which resources are involved.
void full_barrier(VkCommandBuffer commands) {
    VkMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_2_HOST_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT |
                            VK_ACCESS_2_HOST_READ_BIT;
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(commands, &dependency);
}

// Moves every mip level and array layer of the image at once, so they must all be in the layout
// given as from. Passing VK_IMAGE_LAYOUT_UNDEFINED there lets Vulkan discard the contents.
void image_layout(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect,
                  VkImageLayout from, VkImageLayout to) {
    VkImageMemoryBarrier2 barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2};
    barrier.srcStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.srcAccessMask = VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.dstStageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    barrier.dstAccessMask = VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspect, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    VkDependencyInfo dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(commands, &dependency);
}

}  // namespace detail

const Features& Device::features() const { return state_->features; }
const Limits& Device::limits() const { return state_->limits; }
Queue Device::queue() const { return Queue(state_); }

void Device::push_error_scope(ErrorFilter filter) const {
    state_->scopes.push_back(detail::ErrorScope{filter, std::nullopt});
}

std::optional<Error> Device::pop_error_scope() const {
    if (state_->scopes.empty()) {
        return Error{ErrorFilter::Validation, "pop_error_scope: no error scope is open"};
    }
    // The error is moved out before pop_back destroys the scope that holds it.
    auto error = std::move(state_->scopes.back().error);
    state_->scopes.pop_back();
    return error;
}

// An empty handler silences uncaught errors, since report() checks it before calling.
void Device::on_uncaught_error(std::function<void(const Error&)> handler) const {
    state_->uncaught = std::move(handler);
}

// Pending writes are submitted first, so that a map request waiting on them can finish. Map
// callbacks run even if retire() fails, because refused and aborted requests do not depend on the
// GPU.
Result<void> Device::poll(PollType type) const {
    auto& device = *state_;
    if (device.pending) {
        if (auto submitted = device.submit({}); !submitted) return submitted;
    }
    auto retired = device.retire(type == PollType::Wait);
    device.run_maps();
    return retired;
}

}  // namespace gpu
