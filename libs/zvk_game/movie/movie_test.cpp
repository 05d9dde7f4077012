// The movie tool's choices: the output by extension and the picture by time.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "zvk_game/movie/movie.hpp"

namespace {

using zvk_game::movie::Output;

// The last rows hold the near misses: "yuv" has no dot, ".wav" is all stem, and "a.yuv." ends in
// an empty extension, so all three are PNGs.
TEST(MovieOutput, ByTheExtensionInAnyCase) {
    const struct {
        const char* path;
        Output output;
    } cases[] = {{"a.yuv", Output::Yuv}, {"a.YUV", Output::Yuv}, {"dir.x/a.Yuv", Output::Yuv}, {"a.wav", Output::Wav},
                 {"a.Wav", Output::Wav}, {"a.png", Output::Png}, {"a.jpg", Output::Png},     {"a", Output::Png},
                 {"yuv", Output::Png},   {".wav", Output::Png},  {"a.wav.png", Output::Png}, {"a.yuv.", Output::Png}};
    for (const auto& c : cases) EXPECT_EQ(zvk_game::movie::output_of(c.path), c.output) << c.path;
}

// With six pictures the last index is 5, reached exactly at 0.2 s and kept for 99 s, 1e300 and
// infinity. Negative times and NaN give 0, and so does a movie without pictures at any time.
TEST(MoviePicture, TwentyFiveASecondInsideTheMovie) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        std::size_t count;
        std::size_t index;
    } cases[] = {{0, 6, 0},     {0.039, 6, 0}, {0.04, 6, 1},       {0.2, 6, 5},   {99, 6, 5},     {-1, 6, 0},
                 {inf, 6, 5},   {-inf, 6, 0},  {std::nan(""), 6, 0}, {1e300, 6, 5}, {1e300, 0, 0}, {5, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(zvk_game::movie::picture_at(c.seconds, c.count), c.index) << c.seconds;
}

}  // namespace
