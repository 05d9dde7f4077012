#pragma once
// Device memory for buffers and images: large blocks per memory type, cut
// into first-fit ranges, so that a scene's hundreds of small buffers do not
// each cost a driver allocation. Big requests get memory of their own.
// Host-visible blocks stay mapped for their whole life.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "gpu/result.hpp"

namespace gpu::detail {

enum class MemoryUse {
    GpuOnly,   // device-local, reached through copies
    Upload,    // host-visible and coherent, written by the CPU
    Readback,  // host-visible and coherent, cached when offered, read by the CPU
};

struct Allocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
    std::uint8_t* mapped = nullptr;  // null unless host-visible
    std::uint32_t memory_type = 0;
    bool dedicated = false;
};

class Allocator {
public:
    Allocator(VkPhysicalDevice physical, VkDevice device);
    ~Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    Result<Allocation> allocate(const VkMemoryRequirements& requirements, MemoryUse use);
    void free(const Allocation& allocation);

private:
    struct Block {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize size = 0;
        std::uint8_t* mapped = nullptr;
        std::map<VkDeviceSize, VkDeviceSize> free_ranges;  // offset -> size
    };

    Result<std::uint32_t> pick_type(std::uint32_t type_bits, MemoryUse use) const;
    Result<Allocation> allocate_memory(std::uint32_t type, VkDeviceSize size, bool dedicated);

    VkDevice device_;
    VkPhysicalDeviceMemoryProperties properties_{};
    VkDeviceSize granularity_ = 1;
    std::mutex mutex_;  // objects may be freed from any thread
    std::vector<std::vector<std::unique_ptr<Block>>> blocks_;  // per memory type
};

}  // namespace gpu::detail
