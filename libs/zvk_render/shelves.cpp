/*
 * Looks for room on the open shelves first and opens a new one at `bottom_` only when none fits.
 */
#include "zvk_render/shelves.hpp"

namespace zvk_render::overlay {

std::optional<std::array<std::uint32_t, 2>> Shelves::place(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > side_ || height > side_) return std::nullopt;
    // The shelf that wastes the least height; glyphs of one size share one.
    Shelf* best = nullptr;
    for (Shelf& s : shelves_) {
        if (s.height >= height && side_ - s.used >= width && (!best || s.height < best->height)) best = &s;
    }
    if (!best) {
        // `bottom_` never exceeds `side_`, so this subtraction cannot wrap, where adding a large
        // height to `bottom_` could.
        if (side_ - bottom_ < height) return std::nullopt;
        shelves_.push_back({bottom_, height, 0});
        bottom_ += height;
        best = &shelves_.back();
    }
    const std::array<std::uint32_t, 2> at{best->used, best->top};
    best->used += width;
    return at;
}

void Shelves::clear() {
    shelves_.clear();
    bottom_ = 0;
}

}  // namespace zvk_render::overlay
