/*
 * Hands out host memory to Vulkan's allocation callbacks by moving an offset through 1 MiB chunks,
 * and frees no single block before the arena is destroyed. An arena fills its last chunk first and
 * asks the shared chunk store for another when a block does not fit; its destructor gives the
 * chunks back for later arenas. The store is locked but an arena's own state is not, so two
 * threads must not allocate from one arena at once.
 */
#include "gpu/command_arena.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace gpu::detail {

namespace {

constexpr std::size_t chunk_size = std::size_t{1} << 20;
constexpr std::size_t most_spare = std::size_t{64} << 20;
// Each block starts after a header that holds its size, for `reallocate`.
constexpr std::size_t header = 16;

std::size_t block_size(const void* block) {
    std::size_t size = 0;
    std::memcpy(&size, static_cast<const std::byte*>(block) - header, sizeof size);
    return size;
}

void* on_allocate(void* arena, std::size_t size, std::size_t alignment, VkSystemAllocationScope) {
    return static_cast<CommandArena*>(arena)->allocate(size, alignment);
}

void* on_reallocate(void* arena, void* original, std::size_t size, std::size_t alignment, VkSystemAllocationScope) {
    return static_cast<CommandArena*>(arena)->reallocate(original, size, alignment);
}

void on_free(void*, void*) {}

}  // namespace

ArenaChunk ArenaChunks::take(std::size_t size) {
    if (size == chunk_size) {
        std::lock_guard hold(mutex_);
        if (!spare_.empty()) {
            ArenaChunk chunk = std::move(spare_.back());
            spare_.pop_back();
            spare_bytes_ -= chunk.size;
            return chunk;
        }
    }
    // Failure comes back as a chunk with null bytes, which allocate turns into a null block.
    return {std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[size]), size};
}

void ArenaChunks::give(std::vector<ArenaChunk> chunks) {
    std::lock_guard hold(mutex_);
    for (ArenaChunk& chunk : chunks) {
        // Chunks of another size, and those that would take the spares past 64 MiB, are freed
        // along with the vector.
        if (chunk.size != chunk_size || spare_bytes_ + chunk.size > most_spare) continue;
        spare_bytes_ += chunk.size;
        spare_.push_back(std::move(chunk));
    }
}

CommandArena::~CommandArena() { source_->give(std::move(chunks_)); }

VkAllocationCallbacks CommandArena::callbacks() {
    VkAllocationCallbacks out{};
    out.pUserData = this;
    out.pfnAllocation = on_allocate;
    out.pfnReallocation = on_reallocate;
    out.pfnFree = on_free;
    return out;
}

void* CommandArena::allocate(std::size_t size, std::size_t alignment) {
    if (size == 0) return nullptr;
    alignment = std::max<std::size_t>(alignment, header);
    // Alignments are powers of two; the header sits just below the block.
    if ((alignment & (alignment - 1)) != 0 || size > (std::size_t{1} << 40)) return nullptr;
    auto place = [&](ArenaChunk& chunk, std::size_t from) -> std::byte* {
        const auto base = reinterpret_cast<std::uintptr_t>(chunk.bytes.get());
        // Leaves room for the header, then rounds up. In a chunk based at a multiple of 16, a
        // first 24-byte block lands at 16 and ends at 40; the next starts at 40 + 16 = 56, rounded
        // up to 64.
        const std::uintptr_t start = (base + from + header + alignment - 1) & ~(alignment - 1);
        if (start - base + size > chunk.size) return nullptr;
        return reinterpret_cast<std::byte*>(start);
    };
    std::byte* block = chunks_.empty() ? nullptr : place(chunks_.back(), used_);
    if (!block) {
        // Covers the worst rounding, so placing the block at the start of a new chunk cannot fail.
        const std::size_t need = size + header + alignment;
        ArenaChunk chunk = source_->take(std::max(need, chunk_size));
        if (!chunk.bytes) return nullptr;
        // A block too big for a chunk of its own kind goes before the last
        // chunk, which keeps taking the small ones.
        if (need > chunk_size / 4 && !chunks_.empty()) {
            chunks_.insert(chunks_.end() - 1, std::move(chunk));
            // used_ stays as it is, since it still describes the last chunk.
            block = place(*(chunks_.end() - 2), 0);
            std::memcpy(block - header, &size, sizeof size);
            return block;
        }
        chunks_.push_back(std::move(chunk));
        used_ = 0;
        block = place(chunks_.back(), 0);
    }
    used_ = static_cast<std::size_t>(block - chunks_.back().bytes.get()) + size;
    std::memcpy(block - header, &size, sizeof size);
    return block;
}

void* CommandArena::reallocate(void* original, std::size_t size, std::size_t alignment) {
    if (!original) return allocate(size, alignment);
    if (size == 0) return nullptr;
    void* block = allocate(size, alignment);
    // The old block stays intact, even when allocate fails, and its space is not reused before the
    // arena ends.
    if (block) std::memcpy(block, original, std::min(size, block_size(original)));
    return block;
}

}  // namespace gpu::detail
