#pragma once
// Left and right exchanged in the value references of an element and its
// children, for mirrored copies.

#include <string>
#include <string_view>

#include "zvk_hud/scene.hpp"

namespace zvk_studio::app {

// Every "left" becomes "right" and every "right" "left", at once.
std::string swap_text(std::string_view text);
// Only the "{...}" placeholders of a texture pattern are swapped.
std::string swap_placeholders(std::string_view pattern);

void swap_sides(zvk_hud::Element& element);

}  // namespace zvk_studio::app
