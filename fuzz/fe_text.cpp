// Front-end texts drawn in a bitmap font: a font file (or the test face when
// it does not parse), then layout parameters and the text's 16-bit units.
// Every laid-out line lies inside the text and is drawn as glyph quads.
#include <cmath>

#include "fuzz/input.hpp"
#include "testing/ffn_writer.hpp"
#include "zvk_formats/ffn.hpp"
#include "zvk_vrell/draw/quads.hpp"
#include "zvk_vrell/layout.hpp"

namespace {

const zvk_formats::ffn::Ffn& face() {
    static const auto* font = new zvk_formats::ffn::Ffn(
        *zvk_formats::ffn::Ffn::parse(zvk_testing::ffn::write(zvk_testing::ffn::face())));
    return *font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [font_bytes, rest] = zvk_fuzz::split({data, size});
    const auto parsed = zvk_formats::ffn::Ffn::parse(font_bytes);
    const zvk_formats::ffn::Ffn& font = parsed ? *parsed : face();
    if (rest.size() < 8) return 0;
    zvk_vrell::layout::Params params;
    params.wrap_width = static_cast<std::uint16_t>(rest[0] | rest[1] << 8);
    params.flags = rest[2];
    params.wrap_allowance = static_cast<float>(static_cast<std::int8_t>(rest[3]));
    for (std::size_t k = 0; k < 4; ++k) params.tabs[k] = rest[4 + k] == 0xFF ? 0xFFFF : rest[4 + k] * 2u;
    std::vector<std::uint16_t> text;
    for (std::size_t k = 8; k + 1 < rest.size(); k += 2) text.push_back(static_cast<std::uint16_t>(rest[k] | rest[k + 1] << 8));
    const zvk_vrell::layout::IconLookup icons = [](std::uint32_t id) -> std::optional<float> {
        if (id % 3 == 0) return std::nullopt;
        return id % 3 == 1 ? static_cast<float>(id % 40) : NAN;
    };
    const zvk_vrell::layout::FfnMetrics metrics(font);
    const auto laid = zvk_vrell::layout::layout(text, metrics, icons, params);
    for (const auto& line : laid.lines) {
        if (std::size_t{line.start} + line.count > text.size()) __builtin_trap();
        zvk_vrell::draw::TextRun run;
        run.pos = {line.x, line.y, 0, 0};
        run.colour = line.colour;
        run.first = line.start;
        run.count = line.count;
        (void)zvk_vrell::draw::text_quads(run, text, font, font.texture_width | std::uint32_t{font.texture_height} << 16);
    }
    return 0;
}
