#include "testing/game_data/numerals.hpp"

#include <algorithm>
#include <cmath>

#include "testing/font_fixtures.hpp"
#include "zvk_text/renderer.hpp"

namespace zvk_testing::game_data {
namespace {

// A 512 x 512 screen makes layout units pixels; this line height gives an
// em of about 60 pixels, so a digit fills most of the square.
constexpr std::uint16_t line_height = 70;

// Source over destination, both straight (not premultiplied) alpha.
void blend(std::uint8_t* dst, const std::uint8_t* src) {
    const double sa = src[3] / 255.0;
    const double da = dst[3] / 255.0;
    const double out = sa + da * (1 - sa);
    if (out <= 0) return;
    for (int ch = 0; ch < 3; ++ch)
        dst[ch] = static_cast<std::uint8_t>(std::lround((src[ch] * sa + dst[ch] * da * (1 - sa)) / out));
    dst[3] = static_cast<std::uint8_t>(std::lround(out * 255));
}

}  // namespace

zvk_core::Result<std::array<std::vector<std::uint8_t>, 10>, std::string> numeral_pictures() {
    const std::string list_text = font_list_text({{"Numerals", dejavu_sans_bold()}});
    auto list = zvk_text::FontList::parse_onto(zvk_text::FontList::defaults(), list_text, ".");
    if (!list) return zvk_core::fail(list.error().text());
    zvk_text::Faces faces;
    auto font = zvk_text::TextFont::create(*list, faces, "Numerals30_ds.ffn", line_height);
    if (!font) return zvk_core::fail(font.error().text());
    if (!*font) return zvk_core::fail(std::string("no font for the numerals"));
    auto renderer = zvk_text::Renderer::create();

    // Drawn into a wider scratch picture first, then moved so that the ink
    // stands in the middle: the HUD steps its digit cells evenly, and the
    // pen's advance does not say where a glyph's ink lies.
    constexpr std::uint32_t scratch_side = 2 * numeral_side;
    std::array<std::vector<std::uint8_t>, 10> out;
    for (int d = 0; d < 10; ++d) {
        const char16_t digit = static_cast<char16_t>(u'0' + d);
        std::vector<std::uint8_t> scratch(std::size_t{scratch_side} * numeral_side * 4, 0);
        const float pen = static_cast<float>(numeral_side) / 2;
        for (const zvk_text::Placed& q : renderer.run(**font, std::u16string(1, digit), {pen, 0}, 512, 512)) {
            const zvk_text::GlyphImage& image = *renderer.image(q.key);
            for (std::uint32_t r = 0; r < q.height; ++r)
                for (std::uint32_t c = 0; c < q.width; ++c) {
                    const long x = std::lround(q.x) + static_cast<long>(c);
                    const long y = std::lround(q.y) + static_cast<long>(r);
                    if (x < 0 || y < 0 || x >= long{scratch_side} || y >= long{numeral_side}) continue;
                    blend(&scratch[(static_cast<std::size_t>(y) * scratch_side + static_cast<std::size_t>(x)) * 4],
                          &image.rgba[(std::size_t{r} * q.width + c) * 4]);
                }
        }
        long left = scratch_side, right = -1;
        for (std::uint32_t y = 0; y < numeral_side; ++y)
            for (std::uint32_t x = 0; x < scratch_side; ++x)
                if (scratch[(std::size_t{y} * scratch_side + x) * 4 + 3] != 0) {
                    left = std::min<long>(left, x);
                    right = std::max<long>(right, x);
                }
        const long shift = right < left ? 0 : (long{numeral_side} - (right - left + 1)) / 2 - left;
        std::vector<std::uint8_t>& picture = out[static_cast<std::size_t>(d)];
        picture.assign(std::size_t{numeral_side} * numeral_side * 4, 0);
        for (std::uint32_t y = 0; y < numeral_side; ++y)
            for (std::uint32_t x = 0; x < scratch_side; ++x) {
                const long to = static_cast<long>(x) + shift;
                if (to < 0 || to >= long{numeral_side}) continue;
                const std::size_t from = (std::size_t{y} * scratch_side + x) * 4;
                std::copy_n(&scratch[from], 4, &picture[(std::size_t{y} * numeral_side + static_cast<std::size_t>(to)) * 4]);
            }
    }
    return out;
}

}  // namespace zvk_testing::game_data
