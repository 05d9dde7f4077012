/*
 * Takes a font file name apart from its end: the directory and everything from the first dot go,
 * then the shadow suffix, the italic letter and the size, and what remains is the family.
 */
#include "zvk_text/style.hpp"

#include "zvk_core/text.hpp"

namespace zvk_text {

std::optional<Style> Style::of(std::string_view file) {
    const std::size_t slash = file.find_last_of("/\\");
    std::string_view stem = slash == std::string_view::npos ? file : file.substr(slash + 1);
    stem = stem.substr(0, stem.find('.'));

    Style style;
    if (stem.size() > 2 && zvk_core::eq_ignore_ascii_case(stem.substr(stem.size() - 3), "_ds")) {
        style.shadow = true;
        stem.remove_suffix(3);
    }
    if (stem.ends_with('i')) {
        style.italic = true;
        stem.remove_suffix(1);
    }
    // No listed size ends another, so their order is free: "Big 1216" gives "Big 12" at 16.
    for (std::uint16_t size : {12, 16, 24, 30}) {
        const std::string digits = std::to_string(size);
        if (!stem.ends_with(digits)) continue;
        if (stem.size() == digits.size()) return std::nullopt;
        style.family = std::string(stem.substr(0, stem.size() - digits.size()));
        style.size = size;
        return style;
    }
    return std::nullopt;
}

}  // namespace zvk_text
