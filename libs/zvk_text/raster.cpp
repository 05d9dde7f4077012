/*
 * Turns one glyph into an RGBA image in two stages: FreeType renders a coverage mask, then a glyph
 * or shadow pass colours it. The glyph pass copies coverage into alpha beside a white or gradient
 * fill; the shadow pass pads, blurs and shifts the coverage and leaves the colour black. Glyphs
 * that cannot be drawn, have no pixels or are too large come back as an empty image instead of an
 * error.
 */
#include "zvk_text/raster.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "zvk_core/cast.hpp"

namespace zvk_text {
namespace {

std::int64_t nearest_i64(double v) { return zvk_core::saturating_cast<std::int64_t>(std::round(v)); }

std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

std::uint8_t channel(double v) {
    // Clamping leaves a NaN as it is, and converting one to an integer is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

// One box pass over `count` values `stride` apart, by a running sum.
void box_line(float* values, std::size_t count, std::size_t stride, std::size_t r, std::vector<float>& in) {
    // The line is copied first because the loop overwrites values that it must still subtract
    // later.
    in.resize(count);
    for (std::size_t k = 0; k < count; ++k) in[k] = values[k * stride];
    const float box = static_cast<float>(2 * r + 1);
    float sum = 0;
    // The window at k spans k - r to k + r, cut off at the ends, so the sum starts with values 0
    // to r. For 0, 90, 0 and r = 4 it stays 90, and each output is 90 / 9 = 10.
    for (std::size_t k = 0; k <= r && k < count; ++k) sum += in[k];
    for (std::size_t k = 0; k < count; ++k) {
        values[k * stride] = sum / box;
        if (k + r + 1 < count) sum += in[k + r + 1];
        if (k >= r) sum -= in[k - r];
    }
}

}  // namespace

void blur_twice(std::vector<float>& values, std::uint32_t width, std::uint32_t height, std::uint32_t radius) {
    if (radius == 0 || width == 0 || height == 0) return;
    std::vector<float> scratch;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t y = 0; y < height; ++y)
            box_line(values.data() + std::size_t{y} * width, width, 1, radius, scratch);
        for (std::uint32_t x = 0; x < width; ++x) box_line(values.data() + x, height, width, radius, scratch);
    }
}

namespace detail {
namespace {

struct Mask {
    std::vector<std::uint8_t> coverage;
    std::int32_t left = 0, top = 0;
    std::uint32_t width = 0, height = 0;
};

// Gives 8-bit coverage with the slant and subpixel shift already applied, or nothing if there is
// no usable bitmap.
std::optional<Mask> render_mask(FaceHandle& face, const GlyphLook& look) {
    // Written as a negation so that a NaN size is refused too.
    if (!(look.px > 0) || look.px > largest_em_px) return std::nullopt;
    if (!face.scaled_to(look.px)) return std::nullopt;
    FT_Face ft = face.ft();
    const double lean = std::tan(static_cast<double>(look.slant) * std::numbers::pi / 180.0);
    // 16.16 fixed point, where 0x10000 is 1: x gains lean times y, so a slant of 20 degrees stores
    // about 0.364 * 65536 = 23853.
    FT_Matrix skew{0x10000, zvk_core::saturating_cast<FT_Fixed>(std::round(lean * 0x10000)), 0, 0x10000};
    FT_Vector shift{look.subpixel * 16, 0};  // quarters of a pixel in 26.6
    FT_Set_Transform(ft, &skew, &shift);
    const bool loaded = FT_Load_Glyph(ft, look.glyph, FT_LOAD_DEFAULT) == 0 &&
                        FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0;
    // The face handle is reused for later glyphs, so the transform is cleared even when loading
    // failed.
    FT_Set_Transform(ft, nullptr, nullptr);
    if (!loaded) return std::nullopt;

    const FT_Bitmap& bitmap = ft->glyph->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) return std::nullopt;
    if (bitmap.width > largest_side || bitmap.rows > largest_side) return std::nullopt;
    const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if (!gray && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return std::nullopt;

    Mask mask;
    mask.left = ft->glyph->bitmap_left;
    mask.top = ft->glyph->bitmap_top;
    mask.width = bitmap.width;
    mask.height = bitmap.rows;
    mask.coverage.resize(std::size_t{mask.width} * mask.height);
    const std::ptrdiff_t pitch = bitmap.pitch;
    for (std::uint32_t r = 0; r < mask.height; ++r) {
        // A negative pitch means the rows run upwards from the buffer's end.
        const std::uint8_t* row = pitch >= 0 ? bitmap.buffer + r * pitch : bitmap.buffer + (mask.height - 1 - r) * -pitch;
        for (std::uint32_t c = 0; c < mask.width; ++c) {
            // Mono rows pack eight pixels to a byte, leftmost in the high bit: column 10 is byte 1
            // shifted right by 5, widened to 0 or 255.
            const std::uint8_t v = gray ? row[c] : ((row[c / 8] >> (7 - c % 8)) & 1) * 255;
            mask.coverage[std::size_t{r} * mask.width + c] = v;
        }
    }
    return mask;
}

GlyphImage glyph_pass(FaceHandle& face, const GlyphLook& look, const Mask& mask) {
    GlyphImage image{{}, mask.left, mask.top, mask.width, mask.height};
    image.rgba.resize(mask.coverage.size() * 4);
    const double em = std::max<std::uint32_t>(face.units_per_em(), 1);
    // The gradient's height in pixels above the baseline, at least 1 so that the division below is
    // defined.
    const double ramp =
        std::max(std::max(static_cast<double>(face.cap_height()), 0.7 * face.ascent()) * look.px / em, 1.0);
    for (std::uint32_t r = 0; r < mask.height; ++r) {
        std::uint8_t rgb[3] = {255, 255, 255};
        if (look.fill.kind == Fill::Kind::Gradient) {
            // Height of the row's centre above the baseline. Converting to double first keeps rows
            // below the baseline negative, where unsigned arithmetic would wrap. With top 20 and
            // ramp 20, row 9 has h = 10.5 and t = 0.475; rows above the ramp take the top colour,
            // rows below the baseline the bottom one.
            const double h = static_cast<double>(mask.top) - r - 0.5;
            const double t = std::clamp(1.0 - h / ramp, 0.0, 1.0);
            for (int ch = 0; ch < 3; ++ch) {
                const double a = look.fill.top[ch];
                rgb[ch] = channel((a + (look.fill.bottom[ch] - a) * t) * 255.0);
            }
        }
        for (std::uint32_t c = 0; c < mask.width; ++c) {
            const std::size_t at = std::size_t{r} * mask.width + c;
            std::uint8_t* px = &image.rgba[at * 4];
            px[0] = rgb[0];
            px[1] = rgb[1];
            px[2] = rgb[2];
            px[3] = mask.coverage[at];
        }
    }
    return image;
}

GlyphImage shadow_pass(const GlyphLook& look, const Mask& mask) {
    const Shadow& shadow = *look.shadow;
    const std::int64_t r = std::max<std::int64_t>(nearest_i64(static_cast<double>(shadow.blur) * look.px), 0);
    // Checked before r is multiplied, since a huge blur saturates to the largest 64-bit value and
    // 4 * r would overflow.
    if (r > largest_side) return {};
    // Two box passes spread a pixel by up to 2r each way, so that much padding on every side keeps
    // the blur inside the buffer. A mask 10 wide with r = 3 needs 22.
    const std::int64_t width = mask.width + 4 * r;
    const std::int64_t height = mask.height + 4 * r;
    if (width > largest_side || height > largest_side) return {};

    std::vector<float> values(static_cast<std::size_t>(width * height), 0.0f);
    for (std::uint32_t y = 0; y < mask.height; ++y)
        for (std::uint32_t x = 0; x < mask.width; ++x)
            values[static_cast<std::size_t>((y + 2 * r) * width + x + 2 * r)] =
                mask.coverage[std::size_t{y} * mask.width + x];
    blur_twice(values, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
               static_cast<std::uint32_t>(r));

    GlyphImage image;
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    // The padding moves the corner out by 2r. `top` counts upwards, so a positive dy, which moves
    // the shadow down, is subtracted.
    image.left = clamp_i32(mask.left - 2 * r + nearest_i64(static_cast<double>(shadow.dx) * look.px));
    image.top = clamp_i32(mask.top + 2 * r - nearest_i64(static_cast<double>(shadow.dy) * look.px));
    image.rgba.resize(values.size() * 4, 0);
    for (std::size_t k = 0; k < values.size(); ++k)
        image.rgba[k * 4 + 3] = channel(static_cast<double>(values[k] * shadow.opacity));
    return image;
}

}  // namespace

// Needs look.px to be the size the caller wants rendered; a set `look.shadow` selects the shadow
// pass, which reads it without checking.
GlyphImage make_glyph_image(FaceHandle& face, const GlyphLook& look) {
    const auto mask = render_mask(face, look);
    if (!mask) return {};
    return look.shadow ? shadow_pass(look, *mask) : glyph_pass(face, look, *mask);
}

}  // namespace detail
}  // namespace zvk_text
