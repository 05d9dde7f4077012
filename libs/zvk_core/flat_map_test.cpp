/*
 * Checks the sorted map with int keys and string values, first as built from whole lists and then
 * as changed entry by entry. Contents are compared as vectors in iteration order, so a wrong order
 * fails just as a wrong value does.
 */
#include "zvk_core/flat_map.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Map = zvk_core::FlatMap<int, std::string>;
using Entries = std::vector<std::pair<int, std::string>>;

Entries entries(const Map& m) { return Entries(m.begin(), m.end()); }

TEST(FlatMap, BuiltFromAnyOrderKeepsTheFirstOfEachKey) {
    struct Case {
        Entries in;
        Entries out;
    };
    // Covers empty, sorted, unsorted and repeated keys. In the last case 5 comes twice with other
    // keys between, and "x" stays because it came first.
    const std::vector<Case> cases = {
        {{}, {}},
        {{{1, "a"}, {2, "b"}, {3, "c"}}, {{1, "a"}, {2, "b"}, {3, "c"}}},
        {{{3, "c"}, {1, "a"}, {2, "b"}}, {{1, "a"}, {2, "b"}, {3, "c"}}},
        {{{2, "first"}, {1, "a"}, {2, "second"}, {2, "third"}}, {{1, "a"}, {2, "first"}}},
        {{{1, "first"}, {1, "second"}}, {{1, "first"}}},
        {{{5, "x"}, {-7, "y"}, {5, "z"}, {0, "w"}}, {{-7, "y"}, {0, "w"}, {5, "x"}}},
    };
    for (const auto& c : cases) {
        const Map m(c.in);
        EXPECT_EQ(entries(m), c.out) << c.in.size();
        for (const auto& [key, value] : c.out) {
            ASSERT_TRUE(m.contains(key)) << key;
            EXPECT_EQ(m.at(key), value);
            EXPECT_EQ(m.find(key)->second, value);
        }
        // 99 is above every key, so the search runs off the end and the result must not be
        // dereferenced.
        EXPECT_EQ(m.find(99), m.end());
    }
}

TEST(FlatMap, InsertsInPlaceAndLeavesWhatIsThere) {
    Map m{{10, "ten"}, {30, "thirty"}};
    // The three new keys go to the middle, the front and the back.
    m[20] = "twenty";
    m[0] = "zero";
    // Indexing alone creates the entry, with an empty string.
    m[40];
    EXPECT_EQ(entries(m), (Entries{{0, "zero"}, {10, "ten"}, {20, "twenty"}, {30, "thirty"}, {40, ""}}));
    const auto [kept, fresh] = m.try_emplace(10, "other");
    EXPECT_FALSE(fresh);
    EXPECT_EQ(*kept, "ten");
    const auto [added, added_fresh] = m.try_emplace(15, "fifteen");
    EXPECT_TRUE(added_fresh);
    EXPECT_EQ(*added, "fifteen");
    EXPECT_EQ(m.erase(20), 1u);
    // The second removal finds 30 in the place of 20 and must leave it alone.
    EXPECT_EQ(m.erase(20), 0u);
    EXPECT_EQ(entries(m), (Entries{{0, "zero"}, {10, "ten"}, {15, "fifteen"}, {30, "thirty"}, {40, ""}}));
    EXPECT_THROW(static_cast<void>(m.at(20)), std::out_of_range);
    // Listed in descending order to show that equality does not depend on it.
    EXPECT_EQ(m, (Map{{40, ""}, {30, "thirty"}, {15, "fifteen"}, {10, "ten"}, {0, "zero"}}));
}

}  // namespace
