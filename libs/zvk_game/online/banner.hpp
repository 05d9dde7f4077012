#pragma once
// The online match's two-line banner over the match: a dark backdrop and
// the lines in the front end's vector font, in the overlay's 512-unit
// space. Glyph images go to the overlay once per key and screen size.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "zvk_render/gpu.hpp"
#include "zvk_render/overlay.hpp"
#include "zvk_text/faces.hpp"
#include "zvk_text/font_list.hpp"
#include "zvk_text/renderer.hpp"
#include "zvk_text/text_font.hpp"

namespace zvk_game::online {

inline constexpr const char* banner_font_entry = "TiepoloBlkITCTT24i_ds.ffn";
inline constexpr std::uint16_t banner_font_size = 26;

struct Banner {
    struct NotTried {};
    struct Failed {};

    zvk_text::Renderer renderer = zvk_text::Renderer::create();
    std::variant<NotTried, Failed, zvk_text::TextFont> font;
    zvk_text::Faces faces;
    std::unordered_set<std::uint64_t> uploaded;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The font list's entry the banner draws with.
    std::string entry = banner_font_entry;
    // Where its font list comes from: the packs' lists, else
    // "remastered/fonts.txt".
    std::function<std::optional<zvk_text::FontList>()> font_list = standard_font_list;

    static std::optional<zvk_text::FontList> standard_font_list();

    // The backdrop, then the glyphs of each line; images not uploaded yet
    // go to `overlay` (all of them again after a change of screen size).
    std::vector<zvk_render::overlay::OverlayQuad> quads(zvk_render::overlay::Overlay& overlay,
                                                        const zvk_render::Gpu& gpu,
                                                        const std::vector<std::string>& lines, std::uint32_t w,
                                                        std::uint32_t h, const std::array<float, 4>& span);
};

// The overlay key of a glyph image: its hash's top bits cleared, bit 62
// set, so that it meets no texture of the HUD.
std::uint64_t glyph_texture(std::uint64_t hash64);

}  // namespace zvk_game::online
