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
    for (auto& g : bare.glyphs) g.kerns.clear();
    bare.gap = {1, 2, 3};
    zvk_testing::FshBlock p16;
    p16.kind = 0x2D;
    p16.width = 2;
    p16.data = {0, 0, 0xFF, 0xFF};
    bare.texture = {bare.texture[0], p16};
    out.push_back(seed("palette16_without_kerning", ffn::write(bare)));
    return out;
}

}  // namespace zvk_fuzz
