/*
 * Codes the same three frames four ways, plain and framed, each with and without half band. A
 * leading byte that tells the coding and length goes in front of each result.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/vocelle_writer.hpp"

namespace zvk_fuzz {

namespace wv = zvk_testing::vocelle;

// A few frames in each coding, half band or not, with a patch when framed.
std::vector<wv::Frame> vocelle_seed_frames() {
    std::vector<wv::Frame> frames(3);
    frames[0].indices[0] = 3;
    // Mixes small values, a large one and a run of zeros, so that one subframe needs several kinds
    // of code.
    frames[0].subframes[0].excitation = {wv::Exc::v(2), wv::Exc::large(-9), wv::Exc::zeros(4), wv::Exc::v(-1)};
    frames[0].subframes[1] = {40, 7, 12, 1, false, {wv::Exc::v(5), wv::Exc::v(1)}};
    frames[1].indices = {40, 20, 33, 31, 16, 47, 30, 20, 32, 33, 34, 35};
    frames[1].subframes[2].excitation = {wv::Exc::v(2), wv::Exc::v(-2), wv::Exc::v(0), wv::Exc::v(2)};
    frames[2].indices[0] = 1;
    frames[2].patch = wv::Patch{428, 4, {100, -200, 300, -400}};
    return frames;
}

std::vector<Seed> seeds_vocelle() {
    std::vector<Seed> out;
    for (const bool half : {false, true}) {
        const wv::StreamHeader h{half, 2, 3, 17};
        auto plain = wv::plain_frames(h, vocelle_seed_frames(), h);
        // The byte counts hundreds of samples and one more: 3 * 100 + 1 = 301.
        plain.insert(plain.begin(), 3);  // 301 samples, plain
        out.push_back(seed(half ? "plain_half" : "plain", plain));
        auto framed = wv::framed_frames(h, vocelle_seed_frames(), h);
        // The high bit marks framed coding and the low bits hold 12, which gives 12 * 100 + 1 =
        // 1201.
        framed.insert(framed.begin(), 0x80 | 12);  // 1201 samples, framed
        out.push_back(seed(half ? "framed_half" : "framed", framed));
    }
    return out;
}

}  // namespace zvk_fuzz
