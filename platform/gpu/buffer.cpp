/*
 * Makes Vulkan buffers and moves bytes between them and the CPU. A `Buffer` is a handle on a
 * shared `BufferState`, whose `raw` member owns the Vulkan buffer and its memory. Creation checks
 * the descriptor, makes the raw buffer and then either maps it or zeroes it. Zero fills and
 * uploads are recorded into the device's pending batch, so they reach the GPU only when that batch
 * is submitted. `map_async` queues a request on the device, `get_mapped_range` hands out bytes
 * only in the `Mapped` state, and `unmap` uploads the CPU-side shadow if there is one.
 */
#include "gpu/buffer.hpp"

#include <fmt/format.h>

#include <cstring>

#include "gpu/detail.hpp"

namespace gpu {

namespace detail {

// Also runs for a half-built buffer when `make_raw_buffer` returns early, so `buffer` may be null
// and `memory` may still hold its default value. The Vulkan buffer goes before the memory it is
// bound to.
RawBuffer::~RawBuffer() {
    if (buffer != VK_NULL_HANDLE) vkDestroyBuffer(core->device, buffer, nullptr);
    core->allocator->free(memory);
}

Result<std::shared_ptr<RawBuffer>> make_raw_buffer(const std::shared_ptr<DeviceCore>& core,
                                                   VkDeviceSize size, VkBufferUsageFlags usage,
                                                   MemoryUse use) {
    auto raw = std::make_shared<RawBuffer>();
    // Set before anything can fail, because the destructor reads `core` on each early return
    // below.
    raw->core = core;
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan has no empty buffers, and fills whole words.
    info.size = std::max<VkDeviceSize>((size + 3) / 4 * 4, 4);
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(core->device, &info, nullptr, &raw->buffer) != VK_SUCCESS) {
        // Vulkan leaves the handle undefined after a failed create, and the destructor would
        // otherwise try to destroy it.
        raw->buffer = VK_NULL_HANDLE;
        return fail(ErrorFilter::OutOfMemory, fmt::format("a buffer of {} bytes could not be made", size));
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(core->device, raw->buffer, &requirements);
    auto memory = core->allocator->allocate(requirements, use);
    // Dropping `raw` here destroys the Vulkan buffer that was already made.
    if (!memory) return tl::unexpected(memory.error());
    raw->memory = *memory;
    vkBindBufferMemory(core->device, raw->buffer, raw->memory.memory, raw->memory.offset);
    return raw;
}

namespace {

// A command just recorded into the pending batch writes `buffer`: later
// commands wait for it, and the batch holds the buffer until it is submitted.
void pending_write(DeviceState& device, const std::shared_ptr<BufferState>& buffer) {
    // The barrier has to follow the write in the command buffer, so callers record their command
    // first. They must also have a pending batch open, as `pending` is used unchecked.
    full_barrier(device.pending->commands);
    device.keep_pending(buffer);
    // No check for duplicates: a buffer written twice in one batch is listed twice.
    device.pending->buffers.push_back(buffer);
    buffer->pending_use = true;
}

}  // namespace

// Copies `data` into staging memory and records a transfer from there into the buffer. The range
// is not checked here: callers must pass a buffer that has its `raw`, and an offset and size that
// fit in it.
void write_buffer(DeviceState& device, const std::shared_ptr<BufferState>& buffer,
                  std::uint64_t offset, std::span<const std::uint8_t> data) {
    // Vulkan does not allow a copy region of zero bytes.
    if (data.empty()) return;
    const auto staged = device.stage(data);
    // The caller gets no result, so a failed staging shows only as a report on the device, and the
    // buffer keeps its old bytes.
    if (!staged) {
        device.report(staged.error().type, staged.error().message);
        return;
    }
    VkCommandBuffer commands = device.pending->commands;
    VkBufferCopy region{staged->offset, offset, data.size()};
    vkCmdCopyBuffer(commands, staged->buffer, buffer->raw->buffer, 1, &region);
    pending_write(device, buffer);
}

}  // namespace detail

namespace {

using detail::BufferState;
using detail::MemoryUse;

VkBufferUsageFlags vk_usage(std::uint32_t usage) {
    // Copies in both directions are always allowed to Vulkan: queue writes
    // and mapped-at-creation uploads go through transfers.
    VkBufferUsageFlags flags = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    // The map and copy bits add no flag here. The map bits choose the kind of memory in
    // `create_buffer` instead.
    if (usage & BufferUsage::Index) flags |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (usage & BufferUsage::Vertex) flags |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (usage & BufferUsage::Uniform) flags |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    if (usage & BufferUsage::Storage) flags |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (usage & BufferUsage::Indirect) flags |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    return flags;
}

// Returns the first broken rule as text, or nothing when the descriptor is good. A size of 0
// passes, and so does a size equal to the limit.
std::optional<std::string> buffer_rule(const BufferDescriptor& d, const Limits& limits) {
    // Sets each bit up to and including `Indirect`: were that 0x100, the mask would be 0x1ff. It
    // must stay the highest usage bit, or a newer one would be refused as unknown.
    constexpr std::uint32_t all = (BufferUsage::Indirect << 1) - 1;
    if (d.usage == 0) return "the usage is empty";
    if (d.usage & ~all) return fmt::format("the usage {:#x} has unknown bits", d.usage);
    if ((d.usage & BufferUsage::MapRead) && (d.usage & ~(BufferUsage::MapRead | BufferUsage::CopyDst))) {
        return "MAP_READ may only be combined with COPY_DST";
    }
    if ((d.usage & BufferUsage::MapWrite) && (d.usage & ~(BufferUsage::MapWrite | BufferUsage::CopySrc))) {
        return "MAP_WRITE may only be combined with COPY_SRC";
    }
    if (d.size > limits.max_buffer_size) {
        return fmt::format("the size {} is above the limit of {}", d.size, limits.max_buffer_size);
    }
    // A size of 6 is refused only with mapping at creation; otherwise it is accepted and the raw
    // buffer is rounded up to 8.
    if (d.mapped_at_creation && d.size % 4 != 0) {
        return fmt::format("a buffer mapped at creation needs a size that is a multiple of 4, not {}", d.size);
    }
    return std::nullopt;
}

std::string name_of(const BufferState& buffer) { return "buffer " + detail::quoted(buffer.label); }

}  // namespace

// Returns a `Buffer` with a state even on failure. Label, size and usage are filled in before the
// checks, so they can still be read from an invalid buffer.
Buffer Device::create_buffer(const BufferDescriptor& descriptor) const {
    auto state = std::make_shared<BufferState>();
    state->device = state_;
    state->label = descriptor.label;
    state->size = descriptor.size;
    state->usage = descriptor.usage;
    if (auto rule = buffer_rule(descriptor, state_->limits)) {
        state_->report(ErrorFilter::Validation,
                       fmt::format("create_buffer {}: {}", detail::quoted(descriptor.label), *rule));
        return Buffer(std::move(state));
    }
    // `buffer_rule` has already refused both map bits together, so the order of these tests
    // decides nothing.
    MemoryUse use = descriptor.usage & BufferUsage::MapRead    ? MemoryUse::Readback
                    : descriptor.usage & BufferUsage::MapWrite ? MemoryUse::Upload
                                                               : MemoryUse::GpuOnly;
    auto raw = detail::make_raw_buffer(state_->core, descriptor.size, vk_usage(descriptor.usage), use);
    if (!raw) {
        state_->report(raw.error().type,
                       fmt::format("create_buffer {}: {}", detail::quoted(descriptor.label), raw.error().message));
        return Buffer(std::move(state));
    }
    state->raw = std::move(*raw);
    state_->core->name(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(state->raw->buffer),
                       descriptor.label);
    state->valid = true;
    if (descriptor.mapped_at_creation) {
        state->map_state = MapState::Mapped;
        state->map_mode = MapMode::Write;
        state->map_offset = 0;
        state->map_size = descriptor.size;
        if (state->raw->memory.mapped) {
            std::memset(state->raw->memory.mapped, 0, descriptor.size);
        } else {
            state->shadow.assign(descriptor.size, 0);
        }
    } else if (use != MemoryUse::GpuOnly && state->raw->memory.mapped) {
        // Every new buffer holds zeros, whatever its memory held before.
        std::memset(state->raw->memory.mapped, 0, descriptor.size);
    } else if (VkCommandBuffer commands = state_->pending_commands()) {
        // The whole raw size is a multiple of 4, so for a size of 6 the fill covers all 8 bytes
        // and leaves no unfilled tail.
        vkCmdFillBuffer(commands, state->raw->buffer, 0, VK_WHOLE_SIZE, 0);
        detail::pending_write(*state_, state);
    }
    return Buffer(std::move(state));
}

// Rounds the size up, as mapping at creation demands: 7 bytes give a buffer of 8 whose last byte
// stays zero. If creation fails, the range is refused, the copy is skipped, `unmap` does nothing
// and the invalid buffer is returned.
Buffer Device::create_buffer_init(const std::string& label, std::uint32_t usage,
                                  std::span<const std::uint8_t> contents) const {
    std::uint64_t size = (contents.size() + 3) / 4 * 4;
    Buffer buffer = create_buffer({label, size, usage, true});
    if (auto range = buffer.get_mapped_range(0, size)) {
        std::memcpy(range->data(), contents.data(), contents.size());
    }
    buffer.unmap();
    return buffer;
}

bool Buffer::is_valid() const { return state_ && state_->valid && !state_->destroyed; }
std::uint64_t Buffer::size() const { return state_ ? state_->size : 0; }
std::uint32_t Buffer::usage() const { return state_ ? state_->usage : 0; }
MapState Buffer::map_state() const { return state_ ? state_->map_state : MapState::Unmapped; }

const std::string& Buffer::label() const {
    // Static, so that the reference returned for an empty handle stays valid.
    static const std::string none;
    return state_ ? state_->label : none;
}

// With a live device, `done` is only queued, even for a refused request. Without a state or a
// device there is no queue to join, so it is called at once.
void Buffer::map_async(MapMode mode, std::uint64_t offset, std::uint64_t size,
                       std::function<void(Result<void>)> done) {
    if (!state_) {
        if (done) done(fail(ErrorFilter::Validation, "map_async on an empty buffer"));
        return;
    }
    auto device = detail::lock(state_->device);
    if (!device) {
        if (done) done(fail(ErrorFilter::Internal, "the device is gone"));
        return;
    }
    BufferState& buffer = *state_;
    // At offset 16 of 64 bytes this gives 48. An offset past the end gives 0 instead of wrapping
    // round, and the range rule below then refuses it.
    if (size == whole_size) size = offset <= buffer.size ? buffer.size - offset : 0;
    std::optional<std::string> rule;
    if (!is_valid()) rule = "the buffer is invalid or destroyed";
    else if (buffer.map_state != MapState::Unmapped) rule = "the buffer is already mapped or being mapped";
    else if (mode == MapMode::Read && !(buffer.usage & BufferUsage::MapRead)) rule = "the usage lacks MAP_READ";
    else if (mode == MapMode::Write && !(buffer.usage & BufferUsage::MapWrite)) rule = "the usage lacks MAP_WRITE";
    else if (offset % 8 != 0) rule = fmt::format("the offset {} is not a multiple of 8", offset);
    else if (size % 4 != 0) rule = fmt::format("the size {} is not a multiple of 4", size);
    else if (offset > buffer.size || size > buffer.size - offset) {
        rule = fmt::format("the range {}+{} is outside the buffer's {} bytes", offset, size, buffer.size);
    }
    detail::MapRequest request{state_, std::move(done), std::nullopt};
    if (rule) {
        Error error{ErrorFilter::Validation, fmt::format("map_async {}: {}", name_of(buffer), *rule)};
        // A refusal is told twice: to the device here, and to `done` through the queued request.
        device->report(error.type, error.message);
        request.refused = std::move(error);
    } else {
        // Set now and not at the poll, so a second request made in between is refused. A refused
        // request leaves these fields alone, which keeps an existing mapping intact.
        buffer.map_state = MapState::Pending;
        buffer.map_mode = mode;
        buffer.map_offset = offset;
        buffer.map_size = size;
    }
    device->maps.push_back(std::move(request));
}

// Offsets count from the start of the buffer, not of the mapping: with 32 bytes mapped at 16,
// offset 16 is the first one accepted and the end is 48. Errors are returned without a report to
// the device.
Result<std::span<std::uint8_t>> Buffer::get_mapped_range(std::uint64_t offset, std::uint64_t size) {
    if (!state_ || state_->map_state != MapState::Mapped) {
        return fail(ErrorFilter::Validation, "get_mapped_range: the buffer is not mapped");
    }
    BufferState& buffer = *state_;
    std::uint64_t end = buffer.map_offset + buffer.map_size;
    if (size == whole_size) size = offset <= end ? end - offset : 0;
    if (offset < buffer.map_offset || offset > end || size > end - offset) {
        return fail(ErrorFilter::Validation,
                    fmt::format("get_mapped_range {}: {}+{} is outside the mapped {}+{}", name_of(buffer),
                                offset, size, buffer.map_offset, buffer.map_size));
    }
    if (offset % 8 != 0 || size % 4 != 0) {
        return fail(ErrorFilter::Validation,
                    fmt::format("get_mapped_range {}: the offset must be a multiple of 8 and the size of 4",
                                name_of(buffer)));
    }
    // The shadow spans the whole buffer, so the same offset fits either base. The span must not be
    // used after `unmap`, which releases the shadow.
    std::uint8_t* base = buffer.shadow.empty() ? buffer.raw->memory.mapped : buffer.shadow.data();
    return std::span<std::uint8_t>(base + offset, size);
}

// A pending mapping also goes back to `Unmapped`, but has nothing to upload and its request stays
// queued. Bytes written straight into mapped memory need no copy either.
void Buffer::unmap() {
    if (!state_ || state_->map_state == MapState::Unmapped) return;
    BufferState& buffer = *state_;
    bool was_mapped = buffer.map_state == MapState::Mapped;
    buffer.map_state = MapState::Unmapped;
    if (was_mapped && !buffer.shadow.empty()) {
        // If the device is gone, the shadow's bytes are dropped.
        if (auto device = detail::lock(buffer.device)) {
            detail::write_buffer(*device, state_, 0, buffer.shadow);
        }
        buffer.shadow.clear();
        buffer.shadow.shrink_to_fit();
    }
}

// Ends the mapping, then only sets a flag that makes `is_valid` false; `raw` is left in place. A
// second call changes nothing.
void Buffer::destroy() {
    if (!state_) return;
    unmap();
    state_->destroyed = true;
}

}  // namespace gpu
