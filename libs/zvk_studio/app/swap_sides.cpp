/*
 * Rewrites, in place, the strings through which an element refers to values, so that a copy made
 * for the other side follows that side's values. Plain references are swapped as whole strings,
 * while an image's texture pattern is swapped only between its braces. The walk then goes down
 * through the children; names and geometry stay as they are.
 */
#include "zvk_studio/app/swap_sides.hpp"

#include <variant>

namespace zvk_studio::app {

std::string swap_text(std::string_view text) {
    // "left" and "right" cannot overlap, so one scan swaps both at once.
    std::string out;
    // Each "left" that becomes "right" adds one character, so eight of them fit without growing
    // the buffer.
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        // Matches lower-case text anywhere in the string: "score.left" becomes "score.right",
        // while "Left" stays.
        if (rest.starts_with("left")) {
            out += "right";
            i += 4;
        } else if (rest.starts_with("right")) {
            out += "left";
            i += 5;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// For example "left/{team.left}.png" becomes "left/{team.right}.png": the folder is literal text
// and must keep its name.
std::string swap_placeholders(std::string_view pattern) {
    std::string out;
    std::string_view rest = pattern;
    for (;;) {
        const auto open = rest.find('{');
        const auto close = rest.find('}');
        // A missing brace, or a closing one ahead of the opening one, ends the scan, and the
        // remainder is copied unchanged.
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            break;
        out += rest.substr(0, open);
        out += swap_text(rest.substr(open, close - open + 1));
        rest = rest.substr(close + 1);
    }
    out += rest;
    return out;
}

void swap_sides(zvk_hud::Element& element) {
    element.tint = swap_text(element.tint);
    element.show_if = swap_text(element.show_if);
    for (auto& driver : element.drivers)
        driver.value = swap_text(driver.value);
    if (auto* number = std::get_if<zvk_hud::Number>(&element.kind))
        number->value = swap_text(number->value);
    if (auto* image = std::get_if<zvk_hud::Image>(&element.kind))
        image->texture = swap_placeholders(image->texture);
    for (auto& child : element.children)
        swap_sides(child);
}

}  // namespace zvk_studio::app
