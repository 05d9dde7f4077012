// What the live game's own tests play on the synthetic disc: a movie of
// ten seconds at the disc's 25 pictures a second, with its own sound.
#include <cstdint>
#include <vector>

#include "testing/game_data/areas.hpp"
#include "testing/tqi_writer.hpp"

namespace zvk_testing::game_data {

void write_live_game(Sink& sink) {
    namespace w = zvk_testing::tqi;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (unsigned i = 0; i < 250; ++i) pictures.push_back(w::encode(w::test_planes(64, 48, i), {80, false, {}}).bytes);
    sink.put("movies/cup.tgq", w::movie(pictures));
}

}  // namespace zvk_testing::game_data
