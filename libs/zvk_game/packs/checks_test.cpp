#include "zvk_game/packs/checks.hpp"

#include <gtest/gtest.h>

namespace zvk_game::packs {
namespace {

TEST(SlotCounts, CountsEachKindInByteOrder) {
    EXPECT_EQ(slot_counts({}), "nothing the remaster reads");
    EXPECT_EQ(slot_counts({"texture/a", "fonts", "hud/match", "texture/b", "Hud/x"}), "1 Hud, 1 fonts, 1 hud, 2 texture");
}

}  // namespace
}  // namespace zvk_game::packs
