/*
 * Turns a few lines of text into quads for the overlay, laid out in a space 512 units wide and
 * high whatever the screen size. Each call to quads starts with the backdrop, then shapes and
 * centres each line and adds one textured quad per placed glyph. The banner keeps the font, the
 * glyph renderer and the set of uploaded keys between calls, so a repeated text costs no new
 * uploads. That set has to match what the overlay holds, so a change of screen size empties both
 * together.
 */
#include "zvk_game/online/banner.hpp"

#include <algorithm>

#include "zvk_core/utf8_decode.hpp"
#include "zvk_game/fe/fonts.hpp"
#include "zvk_game/online/status.hpp"

namespace zvk_game::online {

namespace {

using zvk_render::overlay::OverlayQuad;

constexpr std::uint8_t banner_blend = 2;
constexpr float line_top = 234;
constexpr float line_step = 30;
// The glyphs sort above their backdrop.
constexpr std::uint32_t backdrop_key = 0;
constexpr std::uint32_t glyph_key = 1;

OverlayQuad rect(std::array<float, 2> a, std::array<float, 2> b, const std::array<float, 4>& colour,
                 std::uint64_t texture, std::uint32_t key) {
    OverlayQuad q;
    q.corners = {{{{a[0], a[1]}, {0, 0}, colour},
                  {{b[0], a[1]}, {1, 0}, colour},
                  {{a[0], b[1]}, {0, 1}, colour},
                  {{b[0], b[1]}, {1, 1}, colour}}};
    q.texture = texture;
    q.key = key;
    q.blend = banner_blend;
    return q;
}

std::u16string utf16(std::string_view text) {
    std::u16string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = zvk_core::decode_utf8(text, pos);
        // Above U+FFFF a character needs two units: U+1F600 less 0x10000 is 0xF600, which gives
        // 0xD83D and 0xDE00. The loop has no step of its own and relies on decode_utf8 moving pos.
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace

std::optional<zvk_text::FontList> Banner::standard_font_list() {
    if (auto packs = fe::pack_fonts()) return packs;
    if (auto read = zvk_text::FontList::read("remastered/fonts.txt")) return std::move(*read);
    return std::nullopt;
}

// The shift leaves bits 62 and 63 clear before bit 62 is set, so a hash of 0xF gives
// 0x4000000000000003. No key can be 0, the backdrop's texture.
std::uint64_t glyph_texture(std::uint64_t hash64) { return (hash64 >> 2) | (std::uint64_t{1} << 62); }

std::vector<OverlayQuad> Banner::quads(zvk_render::overlay::Overlay& overlay, const zvk_render::Gpu& gpu,
                                       const std::vector<std::string>& lines, std::uint32_t w, std::uint32_t h,
                                       const std::array<float, 4>& span) {
    std::vector<OverlayQuad> out;
    const float bottom = 238 + line_step * static_cast<float>(lines.size());
    out.push_back(rect({span[0], 226}, {span[2], bottom}, {0, 0, 0, 0.6f}, 0, backdrop_key));

    // Forgetting comes before clearing, because the set is the only record here of which keys the
    // overlay holds.
    if (w != width || h != height) {
        for (const std::uint64_t key : uploaded) overlay.forget(key);
        uploaded.clear();
        renderer.clear();
        width = w;
        height = h;
    }

    // Failed is stored before the attempt, so any miss below leaves it in place and later calls
    // don't read the font list again.
    if (std::holds_alternative<NotTried>(font)) {
        font = Failed{};
        const std::optional<zvk_text::FontList> list = font_list ? font_list() : std::nullopt;
        if (list)
            if (auto made = zvk_text::TextFont::create(*list, faces, entry, banner_font_size); made && *made)
                font = std::move(**made);
    }
    auto* text_font = std::get_if<zvk_text::TextFont>(&font);
    if (!text_font) return out;

    text_font->set_screen(w, h);
    // Pixels per overlay unit: at a width of 640, sx is 1.25 and a glyph at pixel 100 lands at
    // unit 80. The floor of 1 keeps a zero size from dividing by zero.
    const float sx = static_cast<float>(std::max(w, 1u)) / 512, sy = static_cast<float>(std::max(h, 1u)) / 512;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string units = utf16(one_line(lines[i]));
        float line_width = 0;
        for (const char16_t unit : units) line_width += static_cast<float>(text_font->advance(unit));
        const std::array<float, 2> pen{256 - line_width / 2, line_top + line_step * static_cast<float>(i)};
        for (const zvk_text::Placed& placed : renderer.run(*text_font, units, pen, w, h)) {
            const std::uint64_t key = glyph_texture(placed.key.hash64());
            if (!uploaded.contains(key)) {
                if (const zvk_text::GlyphImage* image = renderer.image(placed.key); image && image->width > 0 && image->height > 0)
                    overlay.upload(gpu, key, image->width, image->height, image->rgba);
                // The key is recorded even when there was no image to upload, so an empty glyph
                // isn't looked up again on each call.
                uploaded.insert(key);
            }
            out.push_back(rect({placed.x / sx, placed.y / sy},
                               {(placed.x + static_cast<float>(placed.width)) / sx,
                                (placed.y + static_cast<float>(placed.height)) / sy},
                               {1, 1, 1, 1}, key, glyph_key));
        }
    }
    return out;
}

}  // namespace zvk_game::online
