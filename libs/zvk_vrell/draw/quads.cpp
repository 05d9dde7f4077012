/*
 * Turns sprites and runs of text into quads whose four vertices each carry a position, a packed
 * texture coordinate and a packed colour. Both builders emit corners in one order, texture
 * bottom-left, bottom-right, top-left, top-right, and share the colour and coordinate packing. A
 * sprite's alpha may first be scaled at each corner by a wipe mask, while text moves an integer
 * pen from glyph to glyph. Odd floats, such as NaN or huge values, are mapped to fixed results
 * before any cast to an integer. No state outlives a call.
 */
#include "zvk_vrell/draw/quads.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "zvk_formats/ffn.hpp"

namespace zvk_vrell::draw {

namespace {

// Negative, non-finite and huge inputs give 0, while ordinary large ones saturate: 0.5 gives 64,
// 1.0 gives 128, and 2.0 reaches 256 and is cut to 255.
std::uint32_t byte_of(float c) {
    const float v = std::trunc(c * 128.0f);
    if (!std::isfinite(v) || std::fabs(v) >= 2147483648.0f || v < 0.0f) return 0;
    return static_cast<std::uint32_t>(std::min(v, 255.0f));
}

// Truncated toward zero; the most negative value when it does not fit.
std::int32_t trunc_i32(float v) {
    // The negated comparison also catches NaN, which fails every ordering test; casting such
    // values directly would be undefined.
    if (!(std::fabs(v) < 2147483648.0f)) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Pen arithmetic wraps in 32 bits, as the old engine's did.
std::int32_t wrap_add(std::int32_t a, std::int32_t b) {
    // The sum is made unsigned because signed overflow is undefined in C++.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Masking keeps a negative coordinate out of its neighbour's half: -64 becomes 0xFFC0.
std::uint32_t uv(std::uint32_t u, std::uint32_t v) { return (u & 0xFFFF) | ((v & 0xFFFF) << 16); }

}  // namespace

std::uint32_t pack_colour(const F4& c) {
    const std::uint32_t alpha = std::min<std::uint32_t>(2 * byte_of(c[3]), 255);
    return alpha << 24 | byte_of(c[0]) << 16 | byte_of(c[1]) << 8 | byte_of(c[2]);
}

float wipe_alpha(const wipe::Mask& mask, float x, float y) {
    // The range 0..1 runs from midway between cells 0 and 1 to midway between cells 30 and 31: x =
    // 0 gives 0.5, x = 1 gives 30.5.
    const float fx = x * 30.0f + 0.5f, fy = y * 30.0f + 0.5f;
    const std::int32_t ix = trunc_i32(fx), iy = trunc_i32(fy);
    const auto unit = [](float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; };  // NaN gives 0
    // Outside the mask the clamped fraction and the clamped columns together repeat the edge cell:
    // x = 9 gives column 31 twice.
    const float tx = unit(fx - static_cast<float>(ix));
    const float ty = unit(fy - static_cast<float>(iy));
    const auto column = [](std::int32_t i) { return static_cast<std::size_t>(std::clamp(i, 0, 31)); };
    const auto next = [](std::int32_t i) { return i == std::numeric_limits<std::int32_t>::max() ? i : i + 1; };
    const std::size_t x0 = column(ix), x1 = column(next(ix)), y0 = column(iy), y1 = column(next(iy));
    // The mask is stored row by row, 32 cells each. Dividing by 256 means a full cell of 255 stays
    // just below 1.
    const auto m = [&](std::size_t r, std::size_t c) { return static_cast<float>(mask[32 * r + c]) / 256.0f; };
    const float top = m(y0, x0) + (m(y0, x1) - m(y0, x0)) * tx;
    const float bottom = m(y1, x0) + (m(y1, x1) - m(y1, x0)) * tx;
    return top + (bottom - top) * ty;
}

Quad sprite_quad(const Sprite& s, std::uint32_t tex_size, const WipeRef& wipe) {
    const float x = s.pos[0], y = s.pos[1], w = s.size[0], h = s.size[1];
    std::array<F2, 4> corner;
    // Upright sprites are centred on `pos` and ignore angle and pivot; `a` and `b` are
    // half-extents along the two sides, with x squeezed to three quarters. A 100 by 100 sprite
    // with tilt {0, 1} spans 37.5 either side in x and 50 in y.
    if (s.flags & kUpright) {
        const F2 a{0.375f * w * s.tilt[1], -0.5f * w * s.tilt[0]};
        const F2 b{0.375f * h * s.tilt[0], 0.5f * h * s.tilt[1]};
        corner = {F2{x - a[0] - b[0], y - a[1] - b[1]}, F2{x + a[0] - b[0], y + a[1] - b[1]},
                  F2{x - a[0] + b[0], y - a[1] + b[1]}, F2{x + a[0] + b[0], y + a[1] + b[1]}};
    } else {
        corner = {F2{x, y + h}, F2{x + w, y + h}, F2{x, y}, F2{x + w, y}};
        if (s.angle != 0.0f || std::isnan(s.angle)) {
            // The pivot is an offset from `pos`, not a screen position.
            const float cx = x + s.pivot[0], cy = y + s.pivot[1];
            const float sn = std::sin(s.angle), cs = std::cos(s.angle);
            for (F2& p : corner) {
                const float dx = p[0] - cx, dy = p[1] - cy;
                p = {cx + cs * dx - sn * dy, cy + sn * dx + cs * dy};
            }
        }
    }
    const float z = std::clamp(s.pos[2], -1.0f, 1.0f);
    const std::uint16_t tw = static_cast<std::uint16_t>(tex_size), th = static_cast<std::uint16_t>(tex_size >> 16);
    // Half a texel is 4096 / (2 * size), so 32 for a width of 64. An unknown size of 0 gets no
    // inset, which also avoids dividing by zero.
    const std::uint32_t hu = tw ? 2048u / tw : 0, hv = th ? 2048u / th : 0;
    const std::uint32_t ou = s.u & 0xFFFu, ov = s.v & 0xFFFu;
    const std::array<std::uint32_t, 4> uvs{uv(ou + hu, ov + 4096 - hv), uv(ou + 4096 - hu, ov + 4096 - hv),
                                           uv(ou + hu, ov + hv), uv(ou + 4096 - hu, ov + hv)};
    const bool wiped = wipe && (s.flags & kWiped) && wipe->second == s.layer;
    Quad q;
    for (std::size_t k = 0; k < 4; ++k) {
        F4 colour = s.colour;
        // Scaling comes before packing, so it acts on the uncapped alpha. Each corner samples the
        // mask at its own place, with 512 units spanning it.
        if (wiped) colour[3] *= wipe_alpha(*wipe->first, corner[k][0] / 512.0f, corner[k][1] / 512.0f);
        q[k] = {{corner[k][0], corner[k][1], z}, uvs[k], pack_colour(colour)};
    }
    return q;
}

std::vector<Quad> text_quads(const TextRun& run, std::span<const std::uint16_t> text,
                             const zvk_formats::ffn::Ffn& font, std::uint32_t tex_size) {
    std::vector<Quad> out;
    if (run.first >= text.size()) return out;
    const std::int32_t px0 = trunc_i32(run.pos[0]);
    std::int32_t px = px0, py = trunc_i32(run.pos[1]);
    const std::uint32_t colour = pack_colour(run.colour);
    // Spaces have no glyph lookup of their own; they move the pen by the advance of 0x73.
    const std::int32_t space = font.advance(0x73);
    const std::int32_t line = font.line_height();
    const std::int32_t tw = (tex_size & 0xFFFF) < 2 ? 1 : static_cast<std::int32_t>(tex_size & 0xFFFF);
    const std::int32_t th = (tex_size >> 16) < 2 ? 1 : static_cast<std::int32_t>(tex_size >> 16);
    const std::size_t end = std::min<std::size_t>(text.size(), std::size_t{run.first} + run.count);
    std::uint16_t prev = 0;
    for (std::size_t i = run.first; i < end; ++i) {
        const std::uint16_t ch = text[i];
        if (ch == 0) break;
        if (ch == 10) {
            py = wrap_add(py, line);
            px = px0;
        } else if (ch == 32 || (ch == 0x40 && i != run.first)) {
            // 0x40 is drawn only as the first unit of the run; later ones act as spaces.
            px = wrap_add(px, space);
        } else if (const zvk_formats::ffn::Glyph* g = font.glyph(ch)) {
            px = wrap_add(px, font.kern(prev, ch));
            const float x0 = static_cast<float>(wrap_add(px, g->x_offset));
            const float y0 = static_cast<float>(wrap_add(py, g->y_offset));
            const float x1 = x0 + (static_cast<float>(g->width) + 0.5f);
            const float y1 = y0 + (static_cast<float>(g->height) + 0.5f);
            const std::int32_t gx = g->x, gy = g->y;
            // Glyph cells are widened by half a texel on each side: x = 20 in a width of 64 gives
            // 1248, which is texel 19.5. The arithmetic is signed because a cell at 0 goes
            // negative.
            const std::uint32_t ul = static_cast<std::uint32_t>((gx * 4096 - 2048) / tw);
            const std::uint32_t vt = static_cast<std::uint32_t>((gy * 4096 - 2048) / th);
            const std::uint32_t ur = static_cast<std::uint32_t>((gx + g->width) * 4096 + 2048) / static_cast<std::uint32_t>(tw);
            const std::uint32_t vb = static_cast<std::uint32_t>((gy + g->height) * 4096 + 2048) / static_cast<std::uint32_t>(th);
            out.push_back({Vertex{{x0, y1, -1.0f}, uv(ul, vb), colour}, Vertex{{x1, y1, -1.0f}, uv(ur, vb), colour},
                           Vertex{{x0, y0, -1.0f}, uv(ul, vt), colour}, Vertex{{x1, y0, -1.0f}, uv(ur, vt), colour}});
            px = wrap_add(px, zvk_formats::ffn::advance_of(*g, font.wide()));
        }
        // Spaces, line breaks and units without a glyph count as the previous unit too, so kerning
        // never reaches across them.
        prev = ch;
    }
    return out;
}

}  // namespace zvk_vrell::draw
