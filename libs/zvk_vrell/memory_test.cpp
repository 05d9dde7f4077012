/*
 * Pins down the edges of the script address space: accesses that cross or leave a region fail with
 * the exact address and width, failed writes change nothing, and refused allocations do not move
 * the next address.
 */
#include "zvk_vrell/memory.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace {

using zvk_vrell::memory::Fault;
using zvk_vrell::memory::Memory;
using Bytes = std::vector<std::uint8_t>;

TEST(Memory, AccessesStayInsideOneRegion) {
    Memory m;
    // The stack ends at 0x08000000 + 0x40000, so this reads its last four bytes.
    EXPECT_TRUE(m.u32(0x0803FFFC));
    EXPECT_EQ(m.u32(0x08040000).error(), (Fault{0x08040000, 4}));
    EXPECT_EQ(m.u32(0x0803FFFD).error(), (Fault{0x0803FFFD, 4}));  // first byte mapped, the rest not
    EXPECT_EQ(m.u8(0x07FFFFFF).error(), (Fault{0x07FFFFFF, 1}));
    EXPECT_EQ(m.u16(0xFFFFFFFF).error(), (Fault{0xFFFFFFFF, 2}));
    EXPECT_EQ(m.u32(0x08040000).error().text(), "access to unmapped memory at 0x08040000 (4 bytes)");

    // Two regions that touch still do not serve one access together.
    m.map(0x1000, Bytes{1, 2, 3, 4});
    m.map(0x1004, Bytes{5, 6, 7, 8});
    EXPECT_EQ(*m.u32(0x1004), 0x08070605u);
    EXPECT_EQ(m.u32(0x1002).error(), (Fault{0x1002, 4}));
    EXPECT_EQ(m.read(0x1001, 4).error(), (Fault{0x1001, 4}));
}

TEST(Memory, WritesAreAllOrNothing) {
    Memory m;
    m.map(0x2000, Bytes(4, 0xAA));
    const Bytes six(6, 0x11);
    EXPECT_EQ(m.write(0x2000, six).error(), (Fault{0x2000, 6}));
    EXPECT_EQ(*m.u32(0x2000), 0xAAAAAAAAu);
    ASSERT_TRUE(m.write(0x2001, Bytes{1, 2}));
    // The bytes are now AA 01 02 AA, read low byte first.
    EXPECT_EQ(*m.u32(0x2000), 0xAA0201AAu);
}

TEST(Memory, MappingAgainReplacesTheRegion) {
    Memory m;
    m.map(0x3000, Bytes(16, 1));
    m.map(0x3000, Bytes{9, 9});
    EXPECT_EQ(*m.u16(0x3000), 0x0909);
    EXPECT_FALSE(m.u8(0x3002));
}

TEST(Memory, AllocationsAdvanceBySixteenAndStopBeforeCode) {
    Memory m;
    EXPECT_EQ(*m.alloc(0), 0x09000000u);
    EXPECT_TRUE(m.u8(0x09000000));
    EXPECT_FALSE(m.u8(0x09000001));
    // The empty block used up 16 bytes; 17 bytes then take 32, which puts the next address at
    // 0x09000030.
    EXPECT_EQ(*m.alloc(17), 0x09000010u);
    EXPECT_TRUE(m.u8(0x09000020));
    EXPECT_FALSE(m.u8(0x09000021));
    EXPECT_EQ(m.next_alloc(), 0x09000030u);
    // Sizes that would reach the code region or wrap are refused before any
    // host memory is reserved.
    EXPECT_FALSE(m.alloc(0x07100000));
    // Rounding this up to 16 gives 0x100000000, which 32 bits would turn into 0.
    EXPECT_FALSE(m.alloc(0xFFFFFFFF));
    EXPECT_EQ(m.next_alloc(), 0x09000030u);
}

TEST(Memory, StringsStopAtZeroAtTheLimitOrAtTheEnd) {
    Memory m;
    m.map(0x4000, Bytes{'a', 'b', 0, 'c'});
    EXPECT_EQ(*m.cstr(0x4000), (Bytes{'a', 'b'}));
    // The fault names the first unmapped byte, not the start of the string.
    EXPECT_EQ(m.cstr(0x4003).error(), (Fault{0x4004, 1}));
    m.map(0x10000, Bytes(5000, 'x'));
    EXPECT_EQ(m.cstr(0x10000)->size(), 4096u);
}

}  // namespace
