#pragma once
// The front end's fonts: the old bitmap fonts by resource id, and vector
// fonts standing in for those a font list covers.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "zvk_assets/frontend.hpp"
#include "zvk_assets/vfs.hpp"
#include "zvk_formats/ffn.hpp"
#include "zvk_text/font_list.hpp"
#include "zvk_text/text_font.hpp"
#include "zvk_vrell/layout.hpp"

namespace zvk_frontend::disc {

// A vector font measured with its own advances and kerning and the bitmap
// font's line height, which may be negative.
struct VectorFont final : zvk_vrell::layout::Metrics {
    VectorFont(zvk_text::TextFont font_, std::int32_t line_height_)
        : font(std::move(font_)), bitmap_line_height(line_height_) {}

    std::int32_t advance(std::uint16_t code) const override { return font.advance(code); }
    std::int32_t kern(std::uint16_t current, std::uint16_t previous) const override {
        return font.kern(current, previous);
    }
    std::int32_t line_height() const override { return bitmap_line_height; }

    zvk_text::TextFont font;
    std::int32_t bitmap_line_height = 0;
};

using FontFiles = std::map<std::uint32_t, std::vector<std::uint8_t>>;

// The file of every font resource that names one the game data holds.
FontFiles font_files(const zvk_assets::vfs::Vfs& vfs, const zvk_assets::frontend::Resources& resources);

struct Fonts {
    std::map<std::uint32_t, zvk_formats::ffn::Ffn> bitmap;
    std::map<std::uint32_t, VectorFont> vector;
};

// Parses the bitmap fonts and, with a list, makes their vector fonts with
// one face cache; prints the summary lines.
Fonts build_fonts(const FontFiles& files, const zvk_assets::frontend::Resources& resources,
                  const zvk_text::FontList* list);

}  // namespace zvk_frontend::disc
