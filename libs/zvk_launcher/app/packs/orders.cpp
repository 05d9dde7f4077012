/*
 * Labels a kept order of packs and carries out the actions on it against a profile. The test for a
 * usable name and the keeping itself trim the same text in the same way, so a name that passes the
 * first cannot turn out blank in the second. The actions return their sentence whatever the
 * profile's own call gives back.
 */
#include "zvk_launcher/app/packs/orders.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "zvk_core/text.hpp"

namespace zvk_launcher::app::packs {

std::string order_label(const zvk_packs::Loadout& order) {
    const std::size_t count = order.packs.size();
    const auto on = std::count_if(order.packs.begin(), order.packs.end(), [](const zvk_packs::Entry& e) { return e.enabled; });
    // Only a count of 1 drops the plural s, so an empty order reads "0 packs, 0 on".
    return fmt::format("{}  ({} pack{}, {} on)", order.name, count, count == 1 ? "" : "s", on);
}

bool can_keep(const std::string& order_name) { return !zvk_core::trim_white_space(order_name).empty(); }

std::string keep_order(zvk_packs::Profile& profile, std::string& order_name) {
    // An own copy of the name, because the field is cleared before the message is built from it.
    const std::string name(zvk_core::trim_white_space(order_name));
    profile.save_loadout(name);
    order_name.clear();
    return fmt::format("This order is kept as \"{}\".", name);
}

std::string use_order(zvk_packs::Profile& profile, const std::string& name) {
    (void)profile.use_loadout(name);  // the section offers only names it shows
    return fmt::format("Back to \"{}\".", name);
}

std::string delete_order(zvk_packs::Profile& profile, const std::string& name) {
    profile.remove_loadout(name);
    return fmt::format("\"{}\" is deleted.", name);
}

}  // namespace zvk_launcher::app::packs
