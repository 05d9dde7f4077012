/*
 * Serves device memory from 64 MiB blocks, with one list of blocks per memory type, and gives
 * requests above 16 MiB a driver allocation of their own. A request first gets a memory type from
 * its use, then an aligned size, then the first free range that holds it, or a new block when none
 * does. Freeing merges the range with its free neighbours and releases a block once it is wholly
 * free. One mutex guards the block lists. An Allocation must come back unchanged, since a block
 * keeps no record of the ranges it has handed out.
 */
#include "gpu/allocator.hpp"

#include <fmt/format.h>

#include <iterator>

namespace gpu::detail {

namespace {

constexpr VkDeviceSize block_size = 64ull << 20;
constexpr VkDeviceSize dedicated_threshold = 16ull << 20;

// Divides instead of masking, so the alignment need not be a power of two, but it must not be
// zero. Aligning 70000 to 256 gives 70255 / 256 = 274, and 274 * 256 = 70144.
VkDeviceSize align_up(VkDeviceSize value, VkDeviceSize alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

Allocator::Allocator(VkPhysicalDevice physical, VkDevice device) : device_(device) {
    vkGetPhysicalDeviceMemoryProperties(physical, &properties_);
    VkPhysicalDeviceProperties props;
    vkGetPhysicalDeviceProperties(physical, &props);
    // At least 1, so that the alignment made from it can never be zero in align_up's division.
    granularity_ = std::max<VkDeviceSize>(props.limits.bufferImageGranularity, 1);
    blocks_.resize(properties_.memoryTypeCount);
}

// Releases the shared blocks only. Dedicated allocations are in no list, so their holders must
// pass them to free() before this runs.
Allocator::~Allocator() {
    for (auto& type_blocks : blocks_) {
        for (auto& block : type_blocks) vkFreeMemory(device_, block->memory, nullptr);
    }
}

// Returns the first type with both the required and the preferred flags, else the first with the
// required ones. Upload prefers nothing, so its first match wins at once; GpuOnly requires
// nothing, so it can fall back to memory that is not device-local.
Result<std::uint32_t> Allocator::pick_type(std::uint32_t type_bits, MemoryUse use) const {
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = 0;
    switch (use) {
    case MemoryUse::GpuOnly: preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case MemoryUse::Upload:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        break;
    case MemoryUse::Readback:
        required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
        break;
    }
    std::optional<std::uint32_t> fallback;
    for (std::uint32_t i = 0; i < properties_.memoryTypeCount; ++i) {
        if ((type_bits & (1u << i)) == 0) continue;
        VkMemoryPropertyFlags flags = properties_.memoryTypes[i].propertyFlags;
        if ((flags & required) != required) continue;
        if ((flags & preferred) == preferred) return i;
        if (!fallback) fallback = i;
    }
    if (fallback) return *fallback;
    return fail(ErrorFilter::OutOfMemory, "no memory type fits the resource");
}

Result<Allocation> Allocator::allocate_memory(std::uint32_t type, VkDeviceSize size,
                                              bool dedicated) {
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = type;
    Allocation allocation;
    VkResult result = vkAllocateMemory(device_, &info, nullptr, &allocation.memory);
    if (result != VK_SUCCESS) {
        return fail(ErrorFilter::OutOfMemory,
                    fmt::format("device memory of {} bytes could not be allocated", size));
    }
    allocation.size = size;
    allocation.memory_type = type;
    allocation.dedicated = dedicated;
    // A Vulkan memory object can be mapped only once at a time, so all of it is mapped here and
    // ranges get offsets into this pointer.
    if (properties_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        void* mapped = nullptr;
        if (vkMapMemory(device_, allocation.memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) {
            vkFreeMemory(device_, allocation.memory, nullptr);
            return fail(ErrorFilter::OutOfMemory, "device memory could not be mapped");
        }
        allocation.mapped = static_cast<std::uint8_t*>(mapped);
    }
    return allocation;
}

Result<Allocation> Allocator::allocate(const VkMemoryRequirements& requirements, MemoryUse use) {
    auto type = pick_type(requirements.memoryTypeBits, use);
    if (!type) return tl::unexpected(type.error());
    // Aligning both ends to the buffer/image granularity keeps linear and
    // optimal resources off each other's pages without tracking their kinds.
    VkDeviceSize alignment = std::max(requirements.alignment, granularity_);
    VkDeviceSize size = align_up(std::max<VkDeviceSize>(requirements.size, 1), alignment);

    std::lock_guard lock(mutex_);
    // The aligned size decides, and exactly 16 MiB still goes into a shared block.
    if (size > dedicated_threshold) return allocate_memory(*type, size, true);

    auto& type_blocks = blocks_[*type];
    for (auto& block : type_blocks) {
        for (auto it = block->free_ranges.begin(); it != block->free_ranges.end(); ++it) {
            // Bytes skipped to reach the aligned start stay free. With size and alignment 1024,
            // the free range 256+4096 gives start 1024 and end 4352, which leaves 256+768 and
            // 2048+2304.
            VkDeviceSize start = align_up(it->first, alignment);
            VkDeviceSize end = it->first + it->second;
            if (start + size > end) continue;
            VkDeviceSize range_start = it->first;
            block->free_ranges.erase(it);
            if (start > range_start) block->free_ranges[range_start] = start - range_start;
            if (start + size < end) block->free_ranges[start + size] = end - (start + size);
            Allocation allocation;
            allocation.memory = block->memory;
            allocation.offset = start;
            allocation.size = size;
            allocation.mapped = block->mapped ? block->mapped + start : nullptr;
            allocation.memory_type = *type;
            return allocation;
        }
    }
    auto memory = allocate_memory(*type, block_size, false);
    if (!memory) return memory;
    auto block = std::make_unique<Block>();
    block->memory = memory->memory;
    block->size = block_size;
    block->mapped = memory->mapped;
    if (size < block_size) block->free_ranges[size] = block_size - size;
    // A new block's first range starts at offset 0, which meets any alignment.
    Allocation allocation = *memory;
    allocation.size = size;
    allocation.dedicated = false;
    type_blocks.push_back(std::move(block));
    return allocation;
}

void Allocator::free(const Allocation& allocation) {
    if (allocation.memory == VK_NULL_HANDLE) return;
    std::lock_guard lock(mutex_);
    if (allocation.dedicated) {
        vkFreeMemory(device_, allocation.memory, nullptr);
        return;
    }
    auto& type_blocks = blocks_[allocation.memory_type];
    for (auto block_it = type_blocks.begin(); block_it != type_blocks.end(); ++block_it) {
        Block& block = **block_it;
        if (block.memory != allocation.memory) continue;
        auto& ranges = block.free_ranges;
        VkDeviceSize offset = allocation.offset;
        VkDeviceSize size = allocation.size;
        // Free ranges never touch each other, so at most one neighbour on each side can merge.
        // Freeing 256+256 between 0+256 and 512+512 grows it to 0+512, then to 0+1024. Erasing
        // `previous` leaves `next` valid, as std::map promises.
        auto next = ranges.lower_bound(offset);
        if (next != ranges.begin()) {
            auto previous = std::prev(next);
            if (previous->first + previous->second == offset) {
                offset = previous->first;
                size += previous->second;
                ranges.erase(previous);
            }
        }
        if (next != ranges.end() && offset + size == next->first) {
            size += next->second;
            ranges.erase(next);
        }
        ranges[offset] = size;
        // A free range as long as the block means nothing in it is in use. The erase invalidates
        // `block_it` and `block`, so the loop must not go on.
        if (size == block.size) {
            vkFreeMemory(device_, block.memory, nullptr);
            type_blocks.erase(block_it);
        }
        return;
    }
}

}  // namespace gpu::detail
