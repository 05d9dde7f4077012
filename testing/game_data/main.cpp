// zvk-make-game-data DIR: writes a synthetic game-data folder to DIR, for
// trying the programs without the old game ("zvk-game --data DIR ...").
#include <cstdio>
#include <cstring>

#include "testing/game_data/game_data.hpp"

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: zvk-make-game-data DIR\n");
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: zvk-make-game-data DIR\n");
        return 2;
    }
    if (auto written = zvk_testing::game_data::write_all(argv[1]); !written) {
        std::fprintf(stderr, "zvk-make-game-data: %s\n", written.error().c_str());
        return 1;
    }
    const auto movie = zvk_testing::game_data::write_pack_movie(argv[1]);
    if (!movie) {
        std::fprintf(stderr, "zvk-make-game-data: %s\n", movie.error().c_str());
        return 1;
    }
    if (!*movie) std::fprintf(stderr, "zvk-make-game-data: no ffmpeg, so the front-end pack's HD cup movie is left out\n");
    return 0;
}
