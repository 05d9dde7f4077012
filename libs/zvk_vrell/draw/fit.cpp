/*
 * Works out how much more than the 512 x 512 area a target shows, and the moves that follow from
 * it. A Fit gives the shown range in front-end units and turns a pixel size back into the size of
 * the square. A Moved gathers adjustments from parent to child through with(), and xf() then folds
 * its scale and pin parts into one scale and offset per axis.
 */
#include "zvk_vrell/draw/fit.hpp"

#include <algorithm>
#include <cmath>

namespace zvk_vrell::draw {

Fit Fit::four_three(std::uint32_t width, std::uint32_t height) {
    const float w = static_cast<float>(std::max<std::uint32_t>(width, 1));
    const float h = static_cast<float>(std::max<std::uint32_t>(height, 1));
    const float a = (w / h) / 1.3333334f;
    float ex = 0.0f, ey = 0.0f;
    // For 1920 x 1080, a is 1.3333, so x grows by 85.33 on both sides.
    if (a >= 1.0f) {
        ex = (a - 1.0f) * 256.0f;
    } else {
        ey = (1.0f / a - 1.0f) * 256.0f;
    }
    return {{-ex, -ey}, {512.0f + ex, 512.0f + ey}};
}

std::pair<std::uint32_t, std::uint32_t> Fit::area(std::uint32_t width, std::uint32_t height) const {
    const auto side = [](std::uint32_t pixels, float lo, float hi) {
        const float v = std::round(static_cast<float>(pixels) * 512.0f / (hi - lo));
        std::uint32_t n = 0;
        // Converting a float that the integer can't hold is undefined, so large values and
        // infinity, as from a zero-wide range, are caught before the cast.
        if (v >= 4294967040.0f) {
            n = 4294967295u;
        } else if (v > 0.0f) {  // NaN and negatives give 0
            n = static_cast<std::uint32_t>(v);
        }
        return std::max<std::uint32_t>(n, 1);
    };
    return {side(width, min[0], max[0]), side(height, min[1], max[1])};
}

namespace {

// The scale and addend of one axis's pin mode.
std::pair<float, float> pin(std::uint32_t mode, float e, float f) {
    switch (mode) {
    case 1: return {1.0f, -e};
    case 2: return {1.0f, e};
    case 3: return {1.0f, e * (2.0f * f - 1.0f)};
    case 4: {
        // Stretches about the centre 256 so the edges meet the shown area's: with e = 40, k is
        // 1.15625, 0 goes to -40 and 512 to 552.
        const float k = (512.0f + 2.0f * e) / 512.0f;
        return {k, 256.0f - 256.0f * k};
    }
    default: return {1.0f, 0.0f};
    }
}

}  // namespace

Moved Moved::with(const Adjust& adjust, const F2& pos, const F2& extend) const {
    // An axis pinned by an ancestor ignores the child's own pin; otherwise the extension would be
    // added twice.
    const std::uint32_t mode_x = (pinned & kPinnedX) ? 0 : adjust.pin_x;
    const std::uint32_t mode_y = (pinned & kPinnedY) ? 0 : adjust.pin_y;
    const auto [kx, dx] = pin(mode_x, extend[0], adjust.fx);
    const auto [ky, dy] = pin(mode_y, extend[1], adjust.fy);
    Moved m;
    const F2 k{kx, ky}, d{dx, dy};
    for (std::size_t i = 0; i < 2; ++i) {
        m.offset[i] = offset[i] + adjust.offset[i];
        m.scale[i] = scale[i] * adjust.scale;
        // Keeps `pos` in place under the new scale: the part lost or gained by scaling returns as
        // shift. It needs the parent's scale, not the product just stored in `m`.
        m.shift[i] = shift[i] + scale[i] * pos[i] * (1.0f - adjust.scale);
        m.pin_scale[i] = pin_scale[i] * k[i];
        m.pin_offset[i] = pin_offset[i] * k[i] + d[i];
    }
    m.pinned = static_cast<std::uint16_t>(((mode_x != 0 || (pinned & kPinnedX)) ? kPinnedX : 0) |
                                          ((mode_y != 0 || (pinned & kPinnedY)) ? kPinnedY : 0));
    return m;
}

// The pin acts after scale and shift, so the shift is multiplied by the pin scale too. `offset` is
// not part of the result.
Xf Moved::xf() const {
    return {{scale[0] * pin_scale[0], scale[1] * pin_scale[1]},
            {pin_offset[0] + shift[0] * pin_scale[0], pin_offset[1] + shift[1] * pin_scale[1]}};
}

}  // namespace zvk_vrell::draw
