#pragma once
// A crop: a polygon that clears one side of a front-end texture, named from
// layouts and texture lookups by "crop:" and the crop's name.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zvk_assets/texture.hpp"

namespace zvk_frontend::crops {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Point&) const = default;
};

struct Crop {
    std::string texture;  // the front-end texture that is cut
    // Corners in pixels of the texture's old bank size, origin top-left, y
    // down; the closing edge runs from the last back to the first.
    std::vector<Point> points;
    bool outside = false;  // true: the inside is cleared, the outside kept

    bool operator==(const Crop&) const = default;

    // Clears the alpha byte of every pixel on the removed side, in place.
    // `pixels` is RGBA rows top to bottom; `scale` is pixels of this picture
    // per unit of the points. Rows the buffer doesn't hold are left alone.
    void cut(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, Point scale) const;

    // A new texture: the source's name and size, level 0 cut and the mip
    // chain rebuilt from it. `old_size` is the bank's width and height.
    zvk_assets::texture::Texture apply(const zvk_assets::texture::Texture& source,
                                       std::pair<std::uint16_t, std::uint16_t> old_size) const;
};

// The crop name of a "crop:" reference (case-sensitive, possibly empty).
std::optional<std::string> name(std::string_view reference);
// The reference that names a crop.
std::string spec(std::string_view name);

}  // namespace zvk_frontend::crops
