/*
 * Checks the labels and actions of kept orders without drawing the page. One test compares labels
 * over a small table; the other takes a single profile through keeping, using and deleting an
 * order, so each step there builds on the state that the one before it left.
 */
#include "zvk_launcher/app/packs/orders.hpp"

#include <gtest/gtest.h>

namespace zvk_launcher::app::packs {
namespace {

using zvk_packs::Entry;
using zvk_packs::Loadout;

TEST(SavedOrders, LabelsCountPacksAndThoseOn) {
    const struct {
        Loadout order;
        const char* label;
    } cases[] = {
        {{"Empty", {}}, "Empty  (0 packs, 0 on)"},
        {{"One", {{"a", true}}}, "One  (1 pack, 1 on)"},
        {{"Mixed", {{"a", true}, {"b", false}, {"c", true}}}, "Mixed  (3 packs, 2 on)"},
        {{"Off", {{"a", false}}}, "Off  (1 pack, 0 on)"},
    };
    for (const auto& c : cases) EXPECT_EQ(order_label(c.order), c.label);
}

TEST(SavedOrders, ActionsChangeTheProfileAndSayWhat) {
    zvk_packs::Profile profile;
    profile.packs = {{"a", true}, {"b", false}};
    EXPECT_FALSE(can_keep(""));
    EXPECT_FALSE(can_keep(" \t "));
    // Ends the test on failure, because `keep_order` may be called only for a name that passes.
    ASSERT_TRUE(can_keep("  Night games "));
    std::string field = "  Night games ";
    EXPECT_EQ(keep_order(profile, field), "This order is kept as \"Night games\".");
    EXPECT_EQ(field, "");
    ASSERT_EQ(profile.loadouts.size(), 1u);
    EXPECT_EQ(profile.loadouts[0], (Loadout{"Night games", {{"a", true}, {"b", false}}}));

    // The profile now has c and b, but no longer a. Using the order brings back its a and b in
    // their kept places and states; c, which the order does not know, follows them switched off.
    profile.packs = {{"c", true}, {"b", true}};
    EXPECT_EQ(use_order(profile, "Night games"), "Back to \"Night games\".");
    EXPECT_EQ(profile.packs, (std::vector<Entry>{{"a", true}, {"b", false}, {"c", false}}));
    EXPECT_EQ(delete_order(profile, "Night games"), "\"Night games\" is deleted.");
    EXPECT_TRUE(profile.loadouts.empty());
}

}  // namespace
}  // namespace zvk_launcher::app::packs
