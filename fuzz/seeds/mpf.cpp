/*
 * Takes the .mpf files of the test audio tree and adds one built from a chain with an extra node,
 * event and track.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/audio_tree.hpp"
#include "testing/mpf_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_mpf() {
    namespace wp = zvk_testing::mpf;
    std::vector<Seed> out = files_ending(zvk_testing::audio_tree::write_audio_tree(), ".mpf");
    auto m = wp::chain({0, 128, 512});
    m.nodes.push_back({0xFFFF, {{0x7F00, 0}, {0x0300, 1}}, {}, std::uint32_t{0x200}});
    m.events.push_back({{wp::immediate(), wp::jump(3)}, {}, {}});
    m.words = {{1, 2, 3, 4}};
    m.tracks.push_back({{9, 1}});
    // The writer's result is a record, of which the seed needs just the bytes.
    out.push_back(seed("routed", wp::write_mpf(m).bytes));
    return out;
}

}  // namespace zvk_fuzz
