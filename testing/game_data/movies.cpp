#include <cstdint>
#include <vector>

#include "testing/game_data/areas.hpp"
#include "testing/ovra_xa_writer.hpp"
#include "testing/tqi_writer.hpp"

namespace zvk_testing::game_data {

void write_movies(Sink& sink) {
    // One second at the disc's 25 pictures a second, the disc growing and
    // the picture sliding a little each time.
    namespace w = zvk_testing::tqi;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (unsigned i = 0; i < 25; ++i) pictures.push_back(w::encode(w::test_planes(160, 112, i * 3), {80, false, {}}).bytes);
    sink.put("movies/intro.tgq", w::movie(pictures));

    // Six pictures of 64 x 48 over a quarter second of stereo sound at
    // 22050 Hz, for the movie tool.
    std::vector<std::vector<std::uint8_t>> short_pictures;
    for (unsigned i = 0; i < 6; ++i) short_pictures.push_back(w::encode(w::test_planes(64, 48, i * 7), {80, false, {}}).bytes);
    ovra::XaStream sound;
    sound.channels = {ovra::sine(440, 22050, 5512), ovra::sine(660, 22050, 5512)};
    sound.block_samples = 28 * 33;
    sink.put("movies/tools.tgq", w::movie_with_sound(short_pictures, ovra::write_xa_schl(sound)));
}

}  // namespace zvk_testing::game_data
