#include "zvk_frontend/crops/crop.hpp"

#include <algorithm>
#include <cmath>

#include "zvk_assets/remaster.hpp"

namespace zvk_frontend::crops {

namespace {
constexpr std::string_view kPrefix = "crop:";
}

std::optional<std::string> name(std::string_view reference) {
    if (!reference.starts_with(kPrefix)) return std::nullopt;
    return std::string(reference.substr(kPrefix.size()));
}

std::string spec(std::string_view name) {
    std::string out(kPrefix);
    out += name;
    return out;
}

// The even-odd test flips once for every edge crossing to the right of a
// pixel's centre. Which edges a row crosses, and where, depends on the row
// alone, so each row's crossings are found once and sorted; a pixel then
// counts the crossings beyond its centre with one search. The comparisons
// are the per-pixel test's own, so the same pixels are cleared.
void Crop::cut(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, Point scale) const {
    if (width == 0 || height == 0 || points.size() < 3) return;
    const std::uint64_t row_bytes = std::uint64_t{width} * 4;
    const std::uint64_t rows = std::min<std::uint64_t>(height, pixels.size() / row_bytes);
    std::vector<float> crossings;
    crossings.reserve(points.size());
    std::vector<float> centres(width);
    for (std::uint32_t x = 0; x < width; ++x) centres[x] = (static_cast<float>(x) + 0.5f) / scale.x;
    for (std::uint64_t y = 0; y < rows; ++y) {
        const float py = (static_cast<float>(y) + 0.5f) / scale.y;
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& a = points[i];
            const Point& b = points[i == 0 ? points.size() - 1 : i - 1];
            if ((a.y > py) == (b.y > py)) continue;
            const float xc = (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x;
            // A crossing that is not a number is never to the right of anything.
            if (!std::isnan(xc)) crossings.push_back(xc);
        }
        std::sort(crossings.begin(), crossings.end());
        std::uint8_t* row = pixels.data() + y * row_bytes;
        for (std::uint32_t x = 0; x < width; ++x) {
            // Crossings greater than the centre; a NaN centre is beyond none.
            const auto beyond = crossings.end() - std::upper_bound(crossings.begin(), crossings.end(), centres[x]);
            const bool inside = (beyond & 1) != 0;
            if (inside == outside) row[std::uint64_t{x} * 4 + 3] = 0;
        }
    }
}

zvk_assets::texture::Texture Crop::apply(const zvk_assets::texture::Texture& source,
                                         std::pair<std::uint16_t, std::uint16_t> old_size) const {
    zvk_assets::texture::Texture out;
    out.name = source.name;
    out.width = source.width;
    out.height = source.height;
    std::vector<std::uint8_t> level0 = source.levels.empty() ? std::vector<std::uint8_t>{} : source.levels.front();
    // A texture always holds a whole level 0; a short one is made whole
    // rather than read past its end.
    level0.resize(std::uint64_t{source.width} * source.height * 4);
    const float old_w = old_size.first == 0 ? 1.0f : static_cast<float>(old_size.first);
    const float old_h = old_size.second == 0 ? 1.0f : static_cast<float>(old_size.second);
    cut(level0, source.width, source.height,
        Point{static_cast<float>(source.width) / old_w, static_cast<float>(source.height) / old_h});
    out.levels = zvk_assets::remaster::mip_chain(source.width, source.height, std::move(level0));
    return out;
}

}  // namespace zvk_frontend::crops
