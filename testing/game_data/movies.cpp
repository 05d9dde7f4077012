#include <cstdint>
#include <vector>

#include "testing/game_data/areas.hpp"
#include "testing/tqi_writer.hpp"

namespace zvk_testing::game_data {

void write_movies(Sink& sink) {
    // One second at the disc's 25 pictures a second, the disc growing and
    // the picture sliding a little each time.
    namespace w = zvk_testing::tqi;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (unsigned i = 0; i < 25; ++i) pictures.push_back(w::encode(w::test_planes(160, 112, i * 3), {80, false, {}}).bytes);
    sink.put("movies/intro.tgq", w::movie(pictures));
}

}  // namespace zvk_testing::game_data
