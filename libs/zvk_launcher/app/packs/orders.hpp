#pragma once
// The "Saved orders" section's texts and actions, apart from its drawing:
// each action changes the profile in memory and gives the message that
// the page shows once the profile is written.

#include <string>

#include "zvk_packs/profile.hpp"

namespace zvk_launcher::app::packs {

// "{name}  ({count} pack{s}, {on} on)".
std::string order_label(const zvk_packs::Loadout& order);

// Whether "Save" is enabled for the name field's text.
bool can_keep(const std::string& order_name);

// "Save": keeps the order under the trimmed name and empties the field;
// "This order is kept as \"{name}\".". Call only when `can_keep`.
std::string keep_order(zvk_packs::Profile& profile, std::string& order_name);

// "Use" of a row: "Back to \"{name}\".".
std::string use_order(zvk_packs::Profile& profile, const std::string& name);

// "Delete" of a row: "\"{name}\" is deleted.".
std::string delete_order(zvk_packs::Profile& profile, const std::string& name);

}  // namespace zvk_launcher::app::packs
