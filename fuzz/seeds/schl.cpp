/*
 * Makes sound-stream seeds of two families: four XA kinds, then versions 0 to 2 of the vocelle
 * stream. Both halves fill a stream struct and hand it to its own writer.
 */
#include <string>

#include "fuzz/seeds/seeds.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/vocelle_writer.hpp"

namespace zvk_fuzz {

// Declared here rather than through a header, so this signature must be kept in step with the
// definition by hand.
std::vector<zvk_testing::vocelle::Frame> vocelle_seed_frames();

std::vector<Seed> seeds_schl() {
    namespace wo = zvk_testing::ovra;
    std::vector<Seed> out;
    const auto tone = wo::sine(440, 22050, 300);
    const struct {
        const char* name;
        wo::Xa kind;
        std::uint64_t version;
        std::size_t channels, raw_every;
    } kinds[] = {{"type1_v0", wo::Xa::Type1, 0, 2, 0},
                 {"type1_v1", wo::Xa::Type1, 1, 1, 0},
                 {"type2", wo::Xa::Type2, 2, 2, 3},
                 {"stereo_block", wo::Xa::StereoBlock, 0, 2, 0}};
    for (const auto& k : kinds) {
        wo::XaStream s;
        s.kind = k.kind;
        s.version = k.version;
        // Just type2 has a value other than zero here, 3.
        s.raw_every = k.raw_every;
        s.block_samples = 112;
        // The channels are copies of one tone: type2 gets two, type1_v1 a single one.
        s.channels.assign(k.channels, tone);
        out.push_back(seed(k.name, wo::write_xa_schl(s)));
    }
    namespace wv = zvk_testing::vocelle;
    const wv::StreamHeader h{false, 1, 2, 5};
    for (const std::uint64_t version : {0, 1, 2}) {
        const auto frames = vocelle_seed_frames();
        // Version 2 goes through framed_frames, versions 0 and 1 through plain_frames, all from
        // the same frames and header.
        const auto data = version >= 2 ? wv::framed_frames(h, frames, h) : wv::plain_frames(h, frames, h);
        wv::VocelleStream v;
        v.version = version;
        v.blocks = {{1200, {data}}};
        out.push_back(seed("vocelle_v" + std::to_string(version), wv::write_vocelle_schl(v)));
    }
    return out;
}

}  // namespace zvk_fuzz
