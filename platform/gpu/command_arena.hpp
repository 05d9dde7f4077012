#pragma once
// Host memory for one command pool: the driver allocates a little for every
// recorded command, and the pool is thrown away whole once its one command
// buffer has run, so a bump allocator that frees only at the end serves it
// far faster than the general heap.

#include <vulkan/vulkan.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace gpu::detail {

struct ArenaChunk {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size = 0;
};

// The device's spare chunks: a new page costs a fault on first touch, far
// more than the commands written into it, so chunks go round again.
class ArenaChunks {
public:
    ArenaChunk take(std::size_t size);
    void give(std::vector<ArenaChunk> chunks);

private:
    std::mutex mutex_;  // pools are thrown away on whichever thread retires them
    std::vector<ArenaChunk> spare_;
    std::size_t spare_bytes_ = 0;
};

class CommandArena {
public:
    explicit CommandArena(std::shared_ptr<ArenaChunks> chunks) : source_(std::move(chunks)) {}
    ~CommandArena();
    CommandArena(const CommandArena&) = delete;
    CommandArena& operator=(const CommandArena&) = delete;

    // Callbacks that allocate from this arena; it must outlive every object
    // made with them.
    VkAllocationCallbacks callbacks();

    void* allocate(std::size_t size, std::size_t alignment);
    void* reallocate(void* original, std::size_t size, std::size_t alignment);

private:
    std::shared_ptr<ArenaChunks> source_;
    std::vector<ArenaChunk> chunks_;
    std::size_t used_ = 0;  // of the last chunk
};

}  // namespace gpu::detail
