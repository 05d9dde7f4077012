/*
 * Writes the two stock faces and a cut-down copy of the narrow one.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/ffn_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_ffn() {
    namespace ffn = zvk_testing::ffn;
    std::vector<Seed> out;
    out.push_back(seed("face_narrow", ffn::write(ffn::face(false))));
    out.push_back(seed("face_wide", ffn::write(ffn::face(true))));
    ffn::File bare = ffn::face(false);
    bare.kerning = false;
    // Cleared together with the flag, so that no glyph still holds kerns in a file written without
    // kerning.
    for (auto& g : bare.glyphs) g.kerns.clear();
    bare.gap = {1, 2, 3};
    bare.texture = {bare.texture[0], ffn::palette16({0, 0xFFFF})};
    out.push_back(seed("palette16_without_kerning", ffn::write(bare)));
    return out;
}

}  // namespace zvk_fuzz
