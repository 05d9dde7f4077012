// Bitmap fonts: the read, kerning over every pair of the font's glyph codes
// (bounded by the glyph count) and the decoded texture.
#include <algorithm>

#include "fuzz/input.hpp"
#include "zvk_formats/ffn.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto font = zvk_formats::ffn::Ffn::parse({data, size});
    if (!font) return 0;
    const std::size_t n = std::min<std::size_t>(font->glyphs.size(), 64);
    for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = 0; b < n; ++b) (void)font->kern(font->glyphs[a].code, font->glyphs[b].code);
        (void)font->advance(font->glyphs[a].code);
    }
    (void)font->line_height();
    auto atlas = font->atlas();
    if (atlas && atlas->size() != std::size_t{font->texture_width} * font->texture_height * 4) __builtin_trap();
    return 0;
}
