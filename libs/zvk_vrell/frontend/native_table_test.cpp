#include "zvk_vrell/frontend/native_table.hpp"

#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using zvk_vrell::frontend::NativeTable;

// Grown from empty past many rehashes, with keys that share slots: every
// key keeps its first value, and no other key is found.
TEST(NativeTable, GrowsAndKeepsTheFirstValueOfAHash) {
    NativeTable<std::uint32_t> table;
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_FALSE(table.contains(0x579695A0));

    std::mt19937 random(7);
    std::map<std::uint32_t, std::uint32_t> held;
    // 0 and the top word among them: neither marks a free slot.
    held[0] = 1;
    held[0xFFFFFFFF] = 2;
    while (held.size() < 3000)
        held.emplace(static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(held.size()));
    for (const auto& [hash, value] : held) ASSERT_TRUE(table.emplace(hash, value));
    for (const auto& [hash, value] : held) EXPECT_FALSE(table.emplace(hash, value + 100));
    EXPECT_EQ(table.size(), held.size());

    for (const auto& [hash, value] : held) {
        ASSERT_NE(table.find(hash), nullptr) << hash;
        EXPECT_EQ(*table.find(hash), value);
    }
    for (int k = 0; k < 3000; ++k) {
        const auto hash = static_cast<std::uint32_t>(random());
        if (!held.contains(hash)) {
            EXPECT_FALSE(table.contains(hash)) << hash;
        }
    }
    table.at(0xFFFFFFFF) = 9;
    EXPECT_EQ(*table.find(0xFFFFFFFF), 9u);
    std::uint32_t absent = 3;
    while (held.contains(absent)) ++absent;
    EXPECT_THROW((void)table.at(absent), std::out_of_range);
}

}  // namespace
