/*
 * Takes the .map files out of the written audio tree, then adds one map built by hand.
 */
#include "fuzz/seeds/seeds.hpp"
#include "testing/audio_tree.hpp"
#include "testing/sound_map_writer.hpp"

namespace zvk_fuzz {

std::vector<Seed> seeds_sound_map() {
    namespace wm = zvk_testing::sound_map;
    std::vector<Seed> out = files_ending(zvk_testing::audio_tree::write_audio_tree(), ".map");
    wm::Map m;
    m.banks = {{"a\\b", 2}, {"c", 0}};
    // Filled and empty lists stand side by side, and 65535 is the largest 16-bit value.
    m.groups = {{{{3, {{{{1, 100, 2}, {2, 65535, 1}}, {{1, 0}}, {}}, {}}}, {4, {}}}, {}}};
    out.push_back(seed("linked", wm::write_map(m)));
    return out;
}

}  // namespace zvk_fuzz
