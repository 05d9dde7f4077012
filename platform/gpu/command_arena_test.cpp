/*
 * Exercises the arena both through its Vulkan callbacks and directly: blocks must be aligned and
 * must not overlap, reallocation must carry the old bytes over, and a destroyed arena's chunk must
 * serve the next one. Each arena gets a chunk store of its own except in the last test, where two
 * share one.
 */
#include "gpu/command_arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace gpu::detail {
namespace {

bool aligned(const void* p, std::size_t alignment) { return reinterpret_cast<std::uintptr_t>(p) % alignment == 0; }

TEST(CommandArena, BlocksAreAlignedApartAndKeepTheirBytes) {
    CommandArena arena(std::make_shared<ArenaChunks>());
    const VkAllocationCallbacks callbacks = arena.callbacks();
    struct Block {
        std::byte* at;
        std::size_t size;
    };
    std::vector<Block> blocks;
    // Sizes round a chunk's quarter and whole, so that blocks fill chunks,
    // spill into new ones and take chunks of their own.
    const std::size_t sizes[] = {1, 24, 200, 4096, 300000, 1 << 20, 7};
    const std::size_t alignments[] = {1, 8, 16, 64, 256};
    for (int round = 0; round < 2; ++round) {
        // In the first round the small blocks and three of 300000 bytes share the first chunk. The
        // other two of that size get a chunk each, as do the five of 1 MiB, and the 7-byte blocks
        // go back to the first chunk.
        for (std::size_t size : sizes) {
            for (std::size_t alignment : alignments) {
                void* p = callbacks.pfnAllocation(callbacks.pUserData, size, alignment,
                                                  VK_SYSTEM_ALLOCATION_SCOPE_COMMAND);
                ASSERT_NE(p, nullptr) << size << " " << alignment;
                EXPECT_TRUE(aligned(p, alignment)) << size << " " << alignment;
                // There are 70 blocks, so each has its own fill byte and an overlap shows up in
                // the check below.
                std::memset(p, static_cast<int>(blocks.size() & 0xff), size);
                blocks.push_back({static_cast<std::byte*>(p), size});
            }
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto want = static_cast<std::byte>(i & 0xff);
        EXPECT_EQ(blocks[i].at[0], want) << i;
        EXPECT_EQ(blocks[i].at[blocks[i].size - 1], want) << i;
    }
    callbacks.pfnFree(callbacks.pUserData, blocks.front().at);
}

TEST(CommandArena, ReallocationKeepsTheOldBytes) {
    CommandArena arena(std::make_shared<ArenaChunks>());
    auto* p = static_cast<std::uint8_t*>(arena.allocate(100, 8));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i) p[i] = static_cast<std::uint8_t>(i);
    auto* grown = static_cast<std::uint8_t*>(arena.reallocate(p, 5000, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(aligned(grown, 64));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(grown[i], i);
    auto* shrunk = static_cast<std::uint8_t*>(arena.reallocate(grown, 10, 8));
    ASSERT_NE(shrunk, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(shrunk[i], i);
    // As Vulkan asks: size 0 frees and gives null; a null original allocates.
    EXPECT_EQ(arena.reallocate(shrunk, 0, 8), nullptr);
    EXPECT_NE(arena.reallocate(nullptr, 16, 8), nullptr);
    EXPECT_EQ(arena.allocate(0, 8), nullptr);
    EXPECT_EQ(arena.allocate(16, 24), nullptr);  // not a power of two
}

TEST(CommandArena, ChunksGoRoundAgain) {
    auto chunks = std::make_shared<ArenaChunks>();
    void* first = nullptr;
    {
        CommandArena arena(chunks);
        first = arena.allocate(64, 16);
    }
    CommandArena again(chunks);
    // The inner arena has given back its only chunk, so the same request takes that chunk and
    // lands on the same address. The old pointer is only compared, not read through.
    EXPECT_EQ(again.allocate(64, 16), first);
}

}  // namespace
}  // namespace gpu::detail
