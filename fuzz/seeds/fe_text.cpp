/*
 * Packs a font, a width, flags and 16-bit text units into one input per seed, with the font's
 * length in front so that the font can be empty.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/byte_buffer.hpp"
#include "testing/ffn_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_fe_text() {
    const auto text = [](std::vector<std::uint8_t> font, std::uint16_t width, std::uint8_t flags,
                         std::initializer_list<std::uint16_t> units) {
        zvk_testing::ByteBuffer b;
        b.u32(static_cast<std::uint32_t>(font.size()));
        b.append(font);
        b.u16(width);
        b.u8(flags);
        b.u8(0);
        // With an empty font the text units start at byte 12: 4 of length, 2 of width, 2 single
        // bytes and these 4.
        b.append(std::vector<std::uint8_t>{20, 40, 0xFF, 0xFF});
        for (std::uint16_t u : units) b.u16(u);
        return b.bytes;
    };
    const auto face = zvk_testing::ffn::write(zvk_testing::ffn::face());
    std::vector<Seed> out;
    out.push_back(seed("words", text(face, 40, 0, {'S', 'C', 'O', 'R', 'E', ' ', '1', '2', ' ', 'V', 'A', '@', '@'})));
    out.push_back(seed("codes", text({}, 100, 2, {'A', 8, 255, 0, 0, 255, 'B', 9, 'C', 10, 'D', 11, 0, 4, 'E', 3, 'F', 1, 8, 1})));
    out.push_back(seed("right", text({}, 30, 4, {'A', 'B', 'C', ' ', 'D', 'E', 'F', 'G', 11, 0})));
    return out;
}

}  // namespace zvk_fuzz
