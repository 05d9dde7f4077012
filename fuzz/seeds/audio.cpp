/*
 * Builds four audio seeds. One short stream, a tagged header followed by two blocks, is written
 * alone, twice in a run and behind a bank header, while the file table seed stands apart.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/audio_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_audio() {
    namespace wa = zvk_testing::audio;
    const auto pt = wa::Pt{}.tag(0x82, 2).marker(0xFD).tag(0x85, 56).tag(0xA0, 4).bytes();
    const auto stream = wa::write_schl(pt, {{"SCCl", {2, 0, 0, 0}}, {"SCDl", std::vector<std::uint8_t>(40, 0)}});
    std::vector<Seed> out;
    // The two numbers of each entry run on from the last: 0 + 4 = 4, then 4 + 8 = 12.
    out.push_back(seed("fat", wa::write_fat({{"", {{"a.bin", 0, 4}}}, {"Folder", {{"Name.ext", 4, 8}, {"b", 12, 1}}}})));
    out.push_back(seed("stream", stream));
    out.push_back(seed("run", wa::write_run({stream, stream}, 0, 256)));
    out.push_back(seed("hdr", wa::write_hdr("spch\\a.bnk", stream, 2)));
    return out;
}

}  // namespace zvk_fuzz
