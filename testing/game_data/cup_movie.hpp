#pragma once
// The exhibition's cup movie: a gold cup rising over the stadium at dusk
// before the game's crest, turning, a glint running off its rim; ten
// seconds at 25 pictures a second, painted at any size (the disc's movie
// small, the front-end pack's HD one large).

#include "testing/game_data/paint.hpp"

namespace zvk_testing::game_data {

inline constexpr unsigned kCupPictures = 250;
inline constexpr unsigned kCupPicturesPerSecond = 25;

// The pictures painted in order on one canvas: the still scene is painted
// once, and each picture paints again only where the cup was and is.
class CupMovie {
public:
    CupMovie(int width, int height);

    // Picture `index`, 0 to kCupPictures - 1; valid until the next call.
    const Canvas& picture(unsigned index);

private:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    void restore(const Box& box);

    Canvas still_;
    Canvas canvas_;
    Box painted_;
};

}  // namespace zvk_testing::game_data
