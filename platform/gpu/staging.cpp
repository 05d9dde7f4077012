#include <cstring>

#include "gpu/detail.hpp"

namespace gpu::detail {
namespace {

constexpr VkDeviceSize chunk_bytes = 4ull << 20;
// Bigger writes get a buffer of their own.
constexpr VkDeviceSize largest_shared_write = chunk_bytes;
// Chunks beyond these are made for one batch and freed with it.
constexpr std::size_t kept_chunks = 8;
// A pending batch past this is submitted before it stages more: scene loads
// write without submitting, and their chunks are then taken again.
constexpr VkDeviceSize flush_bytes = 16ull << 20;
// A multiple of every texel block size, as buffer-to-image copies need.
constexpr VkDeviceSize alignment = 16;

Result<std::shared_ptr<RawBuffer>> staging_buffer(const std::shared_ptr<DeviceCore>& core, VkDeviceSize size) {
    return make_raw_buffer(core, size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT, MemoryUse::Upload);
}

std::shared_ptr<RawBuffer> idle_chunk(const StagingPool& pool) {
    for (const auto& chunk : pool.chunks) {
        if (chunk.use_count() == 1) return chunk;
    }
    return nullptr;
}

}  // namespace

Result<Staged> DeviceState::stage(std::span<const std::uint8_t> data) {
    const VkDeviceSize size = data.size();
    if (pending && pending_staged > 0 && pending_staged + size > flush_bytes) {
        if (auto submitted = submit({}); !submitted) report(submitted.error().type, submitted.error().message);
        (void)retire(false);
    }
    if (auto begun = begin_pending(); !begun) return tl::unexpected(begun.error());

    std::shared_ptr<RawBuffer> target;
    VkDeviceSize offset = 0;
    if (size > largest_shared_write) {
        auto own = staging_buffer(core, size);
        if (!own) return tl::unexpected(own.error());
        target = std::move(*own);
    } else {
        // No batch reads the chunk being filled any more: start it afresh.
        if (staging.current && staging.current.use_count() == (staging.current_kept ? 2 : 1)) staging.used = 0;
        offset = (staging.used + alignment - 1) / alignment * alignment;
        if (!staging.current || offset + size > chunk_bytes) {
            staging.current.reset();
            offset = 0;
            staging.current_kept = true;
            std::shared_ptr<RawBuffer> chunk = idle_chunk(staging);
            if (!chunk) {
                (void)retire(false);
                chunk = idle_chunk(staging);
            }
            if (!chunk) {
                auto made = staging_buffer(core, chunk_bytes);
                if (!made) return tl::unexpected(made.error());
                chunk = std::move(*made);
                staging.current_kept = staging.chunks.size() < kept_chunks;
                if (staging.current_kept) staging.chunks.push_back(chunk);
            }
            staging.current = std::move(chunk);
        }
        staging.used = offset + size;
        target = staging.current;
    }
    std::memcpy(target->memory.mapped + offset, data.data(), data.size());
    const VkBuffer buffer = target->buffer;
    keep_pending(std::move(target));
    pending_staged += size;
    return Staged{buffer, offset};
}

}  // namespace gpu::detail
