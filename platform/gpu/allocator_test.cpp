/*
 * Exercises the device's allocator directly, with a random mix of allocations and frees whose
 * ranges must stay apart, and then through many small buffers whose bytes are gathered by a GPU
 * copy and read back.
 */
#include <algorithm>
#include <random>

#include "gpu/detail.hpp"
#include "gpu/test_fixture.hpp"

namespace gpu::testing {
namespace {

using AllocatorTest = GpuTest;

TEST_F(AllocatorTest, RangesNeverOverlapAndFreedSpaceIsReused) {
    detail::Allocator& allocator = *device.state()->core->allocator;
    // The fixed seed gives the same sequence of sizes and frees on each run.
    std::mt19937 random(7);
    std::vector<detail::Allocation> live;
    VkMemoryRequirements requirements{0, 256, 0xFFFFFFFFu};
    for (int round = 0; round < 400; ++round) {
        if (!live.empty() && random() % 3 == 0) {
            std::size_t victim = random() % live.size();
            allocator.free(live[victim]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
            continue;
        }
        requirements.size = 1 + random() % 70000;
        auto allocation = allocator.allocate(requirements, detail::MemoryUse::Upload);
        ASSERT_TRUE(allocation);
        EXPECT_EQ(allocation->offset % 256, 0u);
        EXPECT_NE(allocation->mapped, nullptr);
        live.push_back(*allocation);
    }
    // Sorted by memory and then offset, ranges of one block lie side by side. If each starts at or
    // past the end of the one before it, no two overlap, so comparing neighbours is enough.
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
        return a.memory != b.memory ? a.memory < b.memory : a.offset < b.offset;
    });
    for (std::size_t i = 1; i < live.size(); ++i) {
        if (live[i].memory == live[i - 1].memory) {
            ASSERT_GE(live[i].offset, live[i - 1].offset + live[i - 1].size);
        }
    }
    for (const auto& allocation : live) allocator.free(allocation);

    // With everything freed, the same request lands at the start again.
    requirements.size = 1024;
    auto first = allocator.allocate(requirements, detail::MemoryUse::Upload);
    // The second allocation stays live while the first is freed. Without it the block could become
    // wholly free and be released, and the next request might get another memory handle.
    auto second = allocator.allocate(requirements, detail::MemoryUse::Upload);
    ASSERT_TRUE(first && second);
    allocator.free(*first);
    auto again = allocator.allocate(requirements, detail::MemoryUse::Upload);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->memory, first->memory);
    EXPECT_EQ(again->offset, first->offset);
    allocator.free(*again);
    allocator.free(*second);
}

TEST_F(AllocatorTest, ManySmallBuffersKeepTheirOwnBytes) {
    std::vector<Buffer> buffers;
    for (std::uint32_t i = 0; i < 300; ++i) {
        // The fill value wraps at 256, so buffer 257 holds ones. The check below wraps the same
        // way: byte 16448 is 257 * 64 and must be 1.
        std::vector<std::uint8_t> data(64, static_cast<std::uint8_t>(i));
        buffers.push_back(device.create_buffer_init("small", BufferUsage::CopySrc | BufferUsage::Uniform, data));
    }
    Buffer readback = device.create_buffer({"readback", 300 * 64, BufferUsage::MapRead | BufferUsage::CopyDst, false});
    CommandEncoder encoder = device.create_command_encoder("gather");
    for (std::uint32_t i = 0; i < buffers.size(); ++i) encoder.copy_buffer_to_buffer(buffers[i], 0, readback, i * 64, 64);
    queue.submit(encoder.finish());
    readback.map_async(MapMode::Read, 0, whole_size, nullptr);
    // Waits for the copy and the mapping, which must be complete before the range is fetched.
    ASSERT_TRUE(device.poll(PollType::Wait));
    auto range = readback.get_mapped_range();
    ASSERT_TRUE(range);
    for (std::size_t at = 0; at < range->size(); ++at) ASSERT_EQ((*range)[at], static_cast<std::uint8_t>(at / 64)) << at;
    readback.unmap();
}

}  // namespace
}  // namespace gpu::testing
